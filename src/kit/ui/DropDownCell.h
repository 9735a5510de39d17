#pragma once

#include "kit/ui/View.h"

class QLabel;

namespace kit {

// A row of a drop-down list: the option's text in `optionLabel`. Subclasses add their own
// views (an icon, for instance) and place them in layoutContent.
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
    // Where the label goes; subclasses override to make room for their views.
    virtual void layoutContent();
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_optionLabel;
    bool m_selected = false;
};

} // namespace kit
