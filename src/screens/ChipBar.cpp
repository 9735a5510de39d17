/*
 * Lays out filter chips in wrapping rows and sizes the bar to them. New chips and a new width both
 * reload the cells and then queue a measurement, which sets the height and signals it.
 */
#include "screens/ChipBar.h"

#include "kit/DispatchQueue.h"
#include "kit/ui/AlignedFlowLayout.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "screens/FilterToolBarViewCell.h"

#include <QPointer>
#include <QResizeEvent>
#include <QtMath>

ChipBar::ChipBar(ClearFilterProtocol* remover, QWidget* parent) : kit::CollectionView(parent), m_remover(remover)
{
    setBackgroundColor(kit::Colors::white());
    setScrollEnabled(false);
    registerCell<FilterToolBarViewCell>(FilterToolBarViewCell::reuseIdentifier);
    auto* chips = new kit::AlignedFlowLayout;
    chips->setSectionInset(QMarginsF(kInset, kInset, kInset, kInset));
    chips->setMinimumLineSpacing(kSpacing);
    chips->setMinimumInteritemSpacing(kSpacing);
    setCollectionViewLayout(chips);
    setDataSource(this);
    // An empty bar takes no room until chips have been measured.
    setFixedHeight(0);
}

void ChipBar::setChips(const QList<Filter>& chips)
{
    m_chips = chips;
    reloadData();
    fitHeight();
}

int ChipBar::numberOfItemsInSection(kit::CollectionView*, int)
{
    return int(m_chips.size());
}

kit::CollectionViewCell* ChipBar::cellForItemAt(kit::CollectionView* collectionView, const kit::IndexPath& indexPath)
{
    auto* chip =
        collectionView->dequeueReusableCell<FilterToolBarViewCell>(FilterToolBarViewCell::reuseIdentifier, indexPath);
    if (!chip || indexPath.item < 0 || indexPath.item >= m_chips.size())
        return chip;
    // The width limit is the bar's inside: a bar 320 wide allows chips of 304.
    chip->configure(m_chips.at(indexPath.item), m_remover, width() - 2 * kInset);
    chip->btnDeleteFilter()->setFocusPolicy(m_removeFocus);
    return chip;
}

void ChipBar::resizeEvent(QResizeEvent* event)
{
    kit::CollectionView::resizeEvent(event);
    // A new width lays the chips out again (their widest is the bar's inside); a new height is the
    // bar's own doing.
    if (event->size().width() == m_laidOutWidth)
        return;
    // Remembering the width stops a loop, as fitHeight's own setFixedHeight brings another resize
    // event. The initial -1 lets the first one through.
    m_laidOutWidth = event->size().width();
    reloadData();
    fitHeight();
}

// The bar grows to show every row of chips.
void ChipBar::fitHeight()
{
    QPointer<ChipBar> self(this);
    kit::DispatchQueue::main().async([self] {
        if (!self)
            return;
        // The layout must be current before contentSize is read.
        self->layoutIfNeeded();
        // Rounded up so the last row is not clipped: 67.2 gives 68.
        const int height = qCeil(self->contentSize().height());
        if (height == self->m_barHeight)
            return;
        self->m_barHeight = height;
        self->setFixedHeight(height);
        Q_EMIT self->barHeightChanged(height);
    });
}
