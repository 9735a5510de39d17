/*
 * Places a collection view's items in wrapped lines and answers where they are. A setter only
 * stores its value and invalidates; prepare then measures the items and rebuilds one flat list of
 * frames, with each section's start and count and each line's vertical span. The rectangle and
 * single-item queries read those tables and measure nothing, so their answers are those of the
 * last prepare.
 */
#include "kit/ui/FlowLayout.h"

#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDelegate.h"

#include <algorithm>

namespace kit {

FlowLayout::FlowLayout(QObject* parent) : CollectionViewLayout(parent) {}

void FlowLayout::setItemSize(const QSizeF& size)
{
    m_itemSize = size;
    invalidateLayout();
}

void FlowLayout::setSectionInset(const QMarginsF& inset)
{
    m_inset = inset;
    invalidateLayout();
}

void FlowLayout::setMinimumLineSpacing(qreal spacing)
{
    m_lineSpacing = spacing;
    invalidateLayout();
}

void FlowLayout::setMinimumInteritemSpacing(qreal spacing)
{
    m_interitemSpacing = spacing;
    invalidateLayout();
}

void FlowLayout::setUsesCellSizes(bool uses)
{
    m_usesCellSizes = uses;
    invalidateLayout();
}

void FlowLayout::setAlignment(Alignment alignment)
{
    m_alignment = alignment;
    invalidateLayout();
}

QSizeF FlowLayout::sizeFor(const IndexPath& indexPath, qreal available) const
{
    CollectionView* view = collectionView();
    if (CollectionViewDelegate* d = view->delegate()) {
        if (const auto size = d->sizeForItemAt(view, const_cast<FlowLayout*>(this), indexPath))
            return *size;
    }
    if (m_usesCellSizes) {
        QSizeF size = view->measureItem(indexPath);
        // Only a measured size is cut to the line; sizes from the delegate and itemSize pass as
        // they are. Insets of 60 and 60 in a view 100 wide leave -20, which counts as 0.
        size.setWidth(qMin(size.width(), qMax<qreal>(0, available)));
        return size;
    }
    return m_itemSize;
}

void FlowLayout::prepare()
{
    m_frames.clear();
    m_sectionStart.clear();
    m_sectionCount.clear();
    m_lines.clear();
    CollectionView* view = collectionView();
    if (!view) {
        m_contentSize = QSizeF();
        return;
    }
    const qreal width = view->boundsSize().width();
    const qreal available = width - m_inset.left() - m_inset.right();
    const int sections = view->numberOfSections();
    qreal y = 0;
    std::vector<QSizeF> sizes;
    for (int s = 0; s < sections; ++s) {
        const int count = view->numberOfItems(s);
        // Recorded for an empty section too, so that a section number indexes both lists; such a
        // section still takes its top and bottom insets.
        m_sectionStart.push_back(static_cast<int>(m_frames.size()));
        m_sectionCount.push_back(count);
        y += m_inset.top();
        sizes.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            sizes[static_cast<size_t>(i)] = sizeFor(IndexPath(i, s), available);
        int i = 0;
        while (i < count) {
            // Fill a line: the first item always, then whatever fits with the minimum spacing.
            int end = i + 1;
            qreal used = sizes[static_cast<size_t>(i)].width();
            // The small tolerance keeps rounding from pushing the last item to a new line. With
            // 320 available, spacing 10 and items 90 wide, three use 290 and a fourth would need
            // 390.
            while (end < count &&
                   used + m_interitemSpacing + sizes[static_cast<size_t>(end)].width() <= available + 0.0001) {
                used += m_interitemSpacing + sizes[static_cast<size_t>(end)].width();
                ++end;
            }
            const int n = end - i;
            qreal lineHeight = 0;
            qreal widths = 0;
            for (int k = i; k < end; ++k) {
                lineHeight = qMax(lineHeight, sizes[static_cast<size_t>(k)].height());
                widths += sizes[static_cast<size_t>(k)].width();
            }
            qreal x = m_inset.left();
            qreal gap = m_interitemSpacing;
            // Three items of 90 in 320 leave 50 spare, so the gap becomes 25. A lone item is
            // centred instead, which also avoids dividing by n - 1 = 0.
            if (m_alignment == Alignment::platform) {
                if (n == 1)
                    x += (available - widths) / 2;
                else
                    gap = (available - widths) / (n - 1);
            }
            const int first = static_cast<int>(m_frames.size());
            for (int k = i; k < end; ++k) {
                const QSizeF size = sizes[static_cast<size_t>(k)];
                const qreal top = m_alignment == Alignment::platform ? y + (lineHeight - size.height()) / 2 : y;
                m_frames.emplace_back(x, top, size.width(), size.height());
                x += size.width() + gap;
            }
            m_lines.push_back(Line{y, y + lineHeight, s, first, static_cast<int>(m_frames.size())});
            y += lineHeight;
            i = end;
            // Line spacing goes between lines only, not before the bottom inset.
            if (i < count)
                y += m_lineSpacing;
        }
        y += m_inset.bottom();
    }
    m_contentSize = QSizeF(width, y);
}

QList<CollectionViewLayout::Attributes> FlowLayout::layoutAttributesForElements(const QRectF& rect) const
{
    QList<Attributes> result;
    // Lines are sorted by their top and do not overlap: find the first that reaches the rect.
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), rect.top(),
                               [](const Line& line, qreal top) { return line.bottom <= top; });
    // With lines at 0 to 50 and 60 to 110, a rect starting at 50 begins with the second, as the
    // first only touches it.
    for (; it != m_lines.end() && it->top < rect.bottom(); ++it) {
        const int start = m_sectionStart[static_cast<size_t>(it->section)];
        for (int k = it->first; k < it->last; ++k) {
            const QRectF& frame = m_frames[static_cast<size_t>(k)];
            // An empty frame never intersects anything, so an item of zero width or height is
            // matched by its corner.
            if (frame.intersects(rect) || (frame.isEmpty() && rect.contains(frame.topLeft())))
                result.append(Attributes{IndexPath(k - start, it->section), frame});
        }
    }
    return result;
}

std::optional<QRectF> FlowLayout::frameForItem(const IndexPath& indexPath) const
{
    // Without these checks an item number past its section's end would yield a frame of the next
    // section.
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(m_sectionStart.size()))
        return std::nullopt;
    if (indexPath.item < 0 || indexPath.item >= m_sectionCount[static_cast<size_t>(indexPath.section)])
        return std::nullopt;
    return m_frames[static_cast<size_t>(m_sectionStart[static_cast<size_t>(indexPath.section)] + indexPath.item)];
}

} // namespace kit
