#pragma once

#include "journal/ClearFilterProtocol.h"
#include "journal/Filter.h"
#include "kit/ui/CollectionViewCell.h"

#include <QFont>
#include <optional>

class QLabel;

namespace kit {
class Button;
}

// One removable chip: its text and a remove button that asks the delegate to drop the filter.
class FilterToolBarViewCell : public kit::CollectionViewCell {
    Q_OBJECT
public:
    static const QString reuseIdentifier; // "FilterToolBarViewCell"

    explicit FilterToolBarViewCell(QWidget* parent = nullptr);

    QLabel* txtFilterValue() const { return m_txtFilterValue; }
    kit::Button* btnDeleteFilter() const { return m_btnDeleteFilter; }
    ClearFilterProtocol* delegate() const { return m_delegate; }
    std::optional<Filter> filter() const { return m_filter; }

    // Shows the chip; the width it asks for is capped at maxWidth (its text is then cut).
    void configure(const Filter& filter, ClearFilterProtocol* delegate, int maxWidth);
    // "clearFilter:"
    void clearFilter();

    QSize sizeHint() const override;
    void prepareForReuse() override;

    static constexpr int kHeight = 32;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitValue();

    QLabel* m_txtFilterValue;
    kit::Button* m_btnDeleteFilter;
    ClearFilterProtocol* m_delegate = nullptr;
    std::optional<Filter> m_filter;
    int m_maxWidth = 10000;
    QFont m_font;
};
