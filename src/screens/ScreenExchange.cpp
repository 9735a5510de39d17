#include "screens/ScreenExchange.h"

#include "exchange/Helper.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/ViewController.h"
#include "screens/ScreenHelper.h"

ScreenExchange::Run::Run(QObject* owner, OverlaySlot& slot, kit::ViewController* screen,
                         std::function<bool()> stillCurrent, bool messageWhenMoved)
    : m_owner(owner),
      m_slot(&slot),
      m_screen(screen),
      m_stillCurrent(std::move(stillCurrent)),
      m_messageWhenMoved(messageWhenMoved)
{
}

void ScreenExchange::Run::begin()
{
    // The captured shared pointer keeps this run alive until the block executes.
    kit::DispatchQueue::main().async([self = shared_from_this()] {
        // If delivery came first, an overlay shown now would have nothing left to remove it.
        if (self->m_delivered || !self->m_owner || !self->m_screen)
            return;
        self->m_overlay = self->m_slot->show(self->m_screen);
    });
}

void ScreenExchange::Run::deliver(const QString& message, bool showMessage, const std::function<void()>& effects)
{
    if (m_delivered)
        return;
    m_delivered = true;
    const bool moved = m_owner && m_stillCurrent && !m_stillCurrent();
    if (m_screen && showMessage && (!moved || m_messageWhenMoved))
        ScreenHelper::showToast(message, m_screen);
    const bool current = m_owner && m_screen && !moved;
    if (current) {
        // Nothing escapes a screen action: what the effects throw is told like any other error.
        try {
            effects();
        } catch (...) {
            ScreenHelper::showToast(Helper::messageFor(std::current_exception()), m_screen);
        }
    }
    removeOverlay();
}

void ScreenExchange::Run::removeOverlay()
{
    kit::LoadingOverlay* overlay = m_overlay;
    m_overlay = nullptr;
    if (!overlay)
        return;
    // The slot is reached through a raw pointer and is used only while the owner lives; otherwise
    // the overlay is removed directly.
    if (m_owner)
        m_slot->remove(overlay);
    else
        overlay->remove();
}
