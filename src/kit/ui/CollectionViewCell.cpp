#include "kit/ui/CollectionViewCell.h"

#include "kit/ui/CollectionView.h"

#include <QMouseEvent>

namespace kit {

namespace {
constexpr int kTapSlop = 10;
}

CollectionViewCell::CollectionViewCell(QWidget* parent) : View(parent) {}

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
        if ((event->globalPosition().toPoint() - m_pressPosition).manhattanLength() <= kTapSlop && rect().contains(event->position().toPoint()))
            if (CollectionView* view = collectionView())
                view->cellTapped(this);
        return;
    }
    View::mouseReleaseEvent(event);
}

} // namespace kit
