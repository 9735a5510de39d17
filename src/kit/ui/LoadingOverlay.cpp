/*
 * Covers a view with a translucent sheet and a spinner while something is loading. show() creates
 * it, raises it and makes it visible; from then on an event filter on the covered view keeps the
 * size equal, and each resize centres the spinner again. Mouse and wheel events are accepted so
 * that they do not travel on to the parent, and remove() ends it.
 */
#include "kit/ui/LoadingOverlay.h"

#include "kit/ui/Colors.h"
#include "kit/ui/FocusChain.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace kit {

LoadingOverlay::LoadingOverlay(QWidget* covered)
    : View(covered),
      m_covered(covered),
      m_indicator(new ActivityIndicator(ActivityIndicator::Style::large, this))
{
    setBackgroundColor(Colors::withAlpha(Colors::lightGray(), 0.6));
    setObjectName(QStringLiteral("loadingOverlay"));
    setAccessibleName(tr("Загрузка"));
    // Keys do not reach what it covers, as touches do not.
    FocusChain::addCover(this);
    if (covered)
        covered->installEventFilter(this);
    // Takes the current size at once, since the filter reacts only to later resizes.
    follow();
    m_indicator->startAnimating();
}

LoadingOverlay* LoadingOverlay::show(QWidget* covered)
{
    auto* overlay = new LoadingOverlay(covered);
    overlay->raise();
    overlay->setVisible(true);
    return overlay;
}

void LoadingOverlay::remove()
{
    if (m_removed)
        return;
    // Deletion is deferred, so the object still exists after this call; the flag makes a second
    // call before then harmless.
    m_removed = true;
    m_indicator->stopAnimating();
    hide();
    deleteLater();
}

void LoadingOverlay::follow()
{
    if (m_covered)
        setGeometry(m_covered->rect());
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes are enough: the overlay uses the covered view's own coordinates and moves along with
    // it.
    if (watched == m_covered && event->type() == QEvent::Resize)
        follow();
    return View::eventFilter(watched, event);
}

void LoadingOverlay::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    const QSize s = m_indicator->sizeHint();
    // For a width of 400 and an indicator 40 wide, x is 180.
    m_indicator->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

// Touches that land on the overlay stop here.
void LoadingOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void LoadingOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void LoadingOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void LoadingOverlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

} // namespace kit
