/*
 * Places a collection view's items in lines, section below section, and answers which frames touch
 * a rectangle. prepare() rebuilds the whole layout, while prepareAppended() redoes only its end;
 * both go through fillLines(), which asks sizeFor() for each item's size. The frames of all
 * sections share one flat list: m_sectionStart and m_sectionCount turn an index path into a place
 * in it, and each line holds a range of it. The queries read these lists as last prepared, so a
 * changed setting or item shows only after another prepare.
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

// With leftTop a line keeps the minimum gap, leaves its spare width on the right and lines its
// items up by their tops.
void FlowLayout::setAlignment(Alignment alignment)
{
    m_alignment = alignment;
    invalidateLayout();
}

// Needs a collection view; prepare() and prepareAppended() check for one first. A size from the
// delegate is used unchanged, even when wider than the line.
QSizeF FlowLayout::sizeFor(const IndexPath& indexPath, qreal available) const
{
    CollectionView* view = collectionView();
    if (CollectionViewDelegate* d = view->delegate()) {
        if (const auto size = d->sizeForItemAt(view, const_cast<FlowLayout*>(this), indexPath))
            return *size;
    }
    if (m_usesCellSizes) {
        QSizeF size = view->measureItem(indexPath);
        // A cell measured 400 wide with 300 available becomes 300 wide but keeps its measured
        // height. Insets wider than the view make `available` negative, which gives width 0.
        size.setWidth(qMin(size.width(), qMax<qreal>(0, available)));
        return size;
    }
    return m_itemSize;
}

void FlowLayout::prepare()
{
    // Cleared before the view is checked, so that a layout without a view holds no old frames.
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
    const int sections = view->numberOfSections();
    qreal y = 0;
    for (int s = 0; s < sections; ++s) {
        const int count = view->numberOfItems(s);
        // An empty section gets the same start as the section after it; its count of 0 keeps
        // frameForItem() from reading that one's frames.
        m_sectionStart.push_back(static_cast<int>(m_frames.size()));
        m_sectionCount.push_back(count);
        y += m_inset.top();
        y = fillLines(s, 0, count, y);
        y += m_inset.bottom();
    }
    m_contentSize = QSizeF(width, y);
}

// Works only when the last section alone grew and the width is the same. Each check comes before
// the first change, so a false return leaves the old layout whole.
bool FlowLayout::prepareAppended(int section, int firstNew)
{
    CollectionView* view = collectionView();
    const int sections = static_cast<int>(m_sectionCount.size());
    if (!view || section != sections - 1 || view->numberOfSections() != sections ||
        m_sectionCount[static_cast<size_t>(section)] != firstNew || m_contentSize.width() != view->boundsSize().width())
        return false;
    const int count = view->numberOfItems(section);
    if (count < firstNew)
        return false;
    // The section's last line is laid out again: the new items may join it, and the item that
    // ended the list may be shown by another cell now (a loading row that became a row).
    const int sectionStart = m_sectionStart[static_cast<size_t>(section)];
    // These values serve a section that had no items: with insets 10 and 20 its part ends at 30,
    // and taking off 20 gives back the 10 where its first line starts.
    int from = 0;
    qreal y = m_contentSize.height() - m_inset.bottom();
    if (!m_lines.empty() && m_lines.back().section == section) {
        const Line last = m_lines.back();
        m_lines.pop_back();
        // The line's items are the last in the flat list, so cutting there drops just them. With a
        // section start of 7 and a line starting at 12, layout goes on from item 5.
        m_frames.resize(static_cast<size_t>(last.first));
        from = last.first - sectionStart;
        y = last.top;
    }
    m_sectionCount[static_cast<size_t>(section)] = count;
    y = fillLines(section, from, count, y);
    m_contentSize.setHeight(y + m_inset.bottom());
    return true;
}

// The sizes are collected first because breaking, measuring and placing a line each read them. No
// line spacing follows the last line, and with no items y comes back unchanged.
qreal FlowLayout::fillLines(int section, int from, int count, qreal y)
{
    const qreal available = collectionView()->boundsSize().width() - m_inset.left() - m_inset.right();
    std::vector<QSizeF> sizes(static_cast<size_t>(count - from));
    const auto sizeAt = [&](int i) -> const QSizeF& { return sizes[static_cast<size_t>(i - from)]; };
    for (int i = from; i < count; ++i)
        sizes[static_cast<size_t>(i - from)] = sizeFor(IndexPath(i, section), available);
    int i = from;
    while (i < count) {
        // Fill a line: the first item always, then whatever fits with the minimum spacing.
        int end = i + 1;
        qreal used = sizeAt(i).width();
        // The small tolerance keeps rounding from pushing out an item that fits exactly. With 320
        // available, spacing 10 and items 100 wide, the sums are 100, 210 and 320, so three fit.
        while (end < count && used + m_interitemSpacing + sizeAt(end).width() <= available + 0.0001) {
            used += m_interitemSpacing + sizeAt(end).width();
            ++end;
        }
        const int n = end - i;
        qreal lineHeight = 0;
        qreal widths = 0;
        for (int k = i; k < end; ++k) {
            lineHeight = qMax(lineHeight, sizeAt(k).height());
            widths += sizeAt(k).width();
        }
        qreal x = m_inset.left();
        qreal gap = m_interitemSpacing;
        // Three items 100 wide in 340 get gaps of 20. A section's last line is spread too: two
        // such items stand 140 apart, at both edges. A lone item wider than the line sticks out
        // equally on both sides.
        if (m_alignment == Alignment::platform) {
            if (n == 1)
                x += (available - widths) / 2;
            else
                gap = (available - widths) / (n - 1);
        }
        const int first = static_cast<int>(m_frames.size());
        for (int k = i; k < end; ++k) {
            const QSizeF size = sizeAt(k);
            const qreal top = m_alignment == Alignment::platform ? y + (lineHeight - size.height()) / 2 : y;
            m_frames.emplace_back(x, top, size.width(), size.height());
            x += size.width() + gap;
        }
        m_lines.push_back(Line{y, y + lineHeight, section, first, static_cast<int>(m_frames.size())});
        y += lineHeight;
        i = end;
        if (i < count)
            y += m_lineSpacing;
    }
    return y;
}

QList<CollectionViewLayout::Attributes> FlowLayout::layoutAttributesForElements(const QRectF& rect) const
{
    QList<Attributes> result;
    // Lines are sorted by their top and do not overlap: find the first that reaches the rect.
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), rect.top(),
                               [](const Line& line, qreal top) { return line.bottom <= top; });
    for (; it != m_lines.end() && it->top < rect.bottom(); ++it) {
        const int start = m_sectionStart[static_cast<size_t>(it->section)];
        for (int k = it->first; k < it->last; ++k) {
            const QRectF& frame = m_frames[static_cast<size_t>(k)];
            // QRectF::intersects() is false for a frame without width or height, so such an item
            // is found by its corner instead.
            if (frame.intersects(rect) || (frame.isEmpty() && rect.contains(frame.topLeft())))
                result.append(Attributes{IndexPath(k - start, it->section), frame});
        }
    }
    return result;
}

// Checks against the counts last laid out, not the view's present ones, so an item added since
// then gives nullopt.
std::optional<QRectF> FlowLayout::frameForItem(const IndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(m_sectionStart.size()))
        return std::nullopt;
    if (indexPath.item < 0 || indexPath.item >= m_sectionCount[static_cast<size_t>(indexPath.section)])
        return std::nullopt;
    return m_frames[static_cast<size_t>(m_sectionStart[static_cast<size_t>(indexPath.section)] + indexPath.item)];
}

} // namespace kit
