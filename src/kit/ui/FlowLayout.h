#pragma once

#include "kit/ui/CollectionViewLayout.h"

#include <QMarginsF>

#include <vector>

namespace kit {

// Items in lines, lines from top to bottom (vertical scrolling), the way the platform's
// flow layout places them: each section inside its insets; items of a line at least the
// inter-item spacing apart with the line's spare width shared between them (a lone item
// is centred), items centred on the line's height; lines the line spacing apart.
// The item size comes from the delegate's sizeForItemAt, else from the cell's size hint
// when usesCellSizes is on, else itemSize.
class FlowLayout : public CollectionViewLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QObject* parent = nullptr);

    QSizeF itemSize() const { return m_itemSize; }
    void setItemSize(const QSizeF& size);
    QMarginsF sectionInset() const { return m_inset; }
    void setSectionInset(const QMarginsF& inset);
    qreal minimumLineSpacing() const { return m_lineSpacing; }
    void setMinimumLineSpacing(qreal spacing);
    qreal minimumInteritemSpacing() const { return m_interitemSpacing; }
    void setMinimumInteritemSpacing(qreal spacing);
    bool usesCellSizes() const { return m_usesCellSizes; }
    void setUsesCellSizes(bool uses);

    void prepare() override;
    bool prepareAppended(int section, int firstNew) override;
    QSizeF collectionViewContentSize() const override { return m_contentSize; }
    QList<Attributes> layoutAttributesForElements(const QRectF& rect) const override;
    std::optional<QRectF> frameForItem(const IndexPath& indexPath) const override;

protected:
    enum class Alignment { platform, leftTop };
    void setAlignment(Alignment alignment);

private:
    struct Line {
        qreal top;
        qreal bottom;
        int section;
        int first; // flat index of the first item
        int last;  // flat index after the last item
    };
    QSizeF sizeFor(const IndexPath& indexPath, qreal available) const;
    // Lays out items [from, count) of the section in lines from y on; returns the bottom of the last.
    qreal fillLines(int section, int from, int count, qreal y);

    QSizeF m_itemSize{50, 50};
    QMarginsF m_inset;
    qreal m_lineSpacing = 10;
    qreal m_interitemSpacing = 10;
    bool m_usesCellSizes = false;
    Alignment m_alignment = Alignment::platform;

    std::vector<QRectF> m_frames;
    std::vector<int> m_sectionStart;
    std::vector<int> m_sectionCount;
    std::vector<Line> m_lines;
    QSizeF m_contentSize;
};

} // namespace kit
