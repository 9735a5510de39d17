/*
 * Turns a left click, or Space or Enter on a focused cell, into a call to
 * CollectionView::cellTapped. Both routes find the view by walking up the parents at that moment,
 * so a cell outside a collection view consumes the input without further effect.
 */
#include "kit/ui/CollectionViewCell.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/FocusRing.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kit {

namespace {
constexpr int kTapSlop = 10;
}

CollectionViewCell::CollectionViewCell(QWidget* parent) : View(parent)
{
    setFocusPolicy(Qt::TabFocus);
    FocusRing::install();
    Accessibility::install();
}

void CollectionViewCell::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // hasFocus keeps out keys that bubble up from a focused child control, and a held key taps
    // once.
    if (hasFocus() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        event->accept();
        if (!FocusChain::isCovered(this))
            if (CollectionView* view = collectionView())
                view->cellTapped(this);
        return;
    }
    View::keyPressEvent(event);
}

CollectionView* CollectionViewCell::collectionView() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<CollectionView*>(w))
            return view;
    return nullptr;
}

void CollectionViewCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPosition = event->globalPosition().toPoint();
        event->accept();
        return;
    }
    View::mousePressEvent(event);
}

void CollectionViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        // Measured in global coordinates, because a scroll can carry the cell along under the
        // pointer and hide the drag from local ones. Moving 6 across and 5 down gives 11, over the
        // slop of 10, so no tap.
        if ((event->globalPosition().toPoint() - m_pressPosition).manhattanLength() <= kTapSlop &&
            rect().contains(event->position().toPoint()))
            if (CollectionView* view = collectionView())
                view->cellTapped(this);
        return;
    }
    View::mouseReleaseEvent(event);
}

} // namespace kit
