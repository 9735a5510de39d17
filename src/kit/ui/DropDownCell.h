#pragma once

#include "kit/ui/View.h"

class QHBoxLayout;
class QLabel;

namespace kit {

// A row of a drop-down list: the option's text in `optionLabel`, in a row layout with the row's
// side margins. Subclasses add their own views (an icon, for instance) to contentLayout().
class DropDownCell : public View {
    Q_OBJECT
public:
    explicit DropDownCell(QWidget* parent = nullptr);

    QLabel* optionLabel() const { return m_optionLabel; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The height the row needs for its option's text at its width, when the text wraps onto
    // more lines than the row holds (a larger desktop text size); otherwise its height.
    int heightForText();

protected:
    QHBoxLayout* contentLayout() const { return m_content; }
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Places the row's content at its current size (also for a row not yet shown).
    void layoutContent();

    QHBoxLayout* m_content;
    QLabel* m_optionLabel;
    bool m_selected = false;
};

} // namespace kit
