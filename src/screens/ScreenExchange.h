#pragma once

#include "exchange/Exchange.h"
#include "kit/DispatchQueue.h"
#include "screens/OverlaySlot.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace kit {
class ViewController;
}

// What a screen asks of one exchange: the question, and what an accepted answer does.
template <class A> struct ScreenAsk {
    // Built after the overlay is posted; a KestrovaException it throws is shown and nothing is sent.
    Exchange::Build question = {};
    // Whether validate() runs before sending.
    Exchange::Check check = Exchange::Check::none;
    // The screen's own text for an answer that is not an A.
    QString fallback = {};
    // Shown when the answer is accepted (nothing when empty).
    QString acceptedMessage = {};
    // Main thread; only when accepted and the asker is still there and current.
    std::function<void(const A&)> accepted = {};
    // Main thread; every outcome, after the message and before the overlay goes, while the asker is current.
    std::function<void()> finished = {};
    // A cell returns false once it shows another item than when it asked; a list once a later load
    // has taken the place of the one that asked.
    std::function<bool()> stillCurrent = {};
    // Whether the message is shown also when stillCurrent is false: a cell's refused deletion still
    // concerns the user; the answer to a load the user has moved on from says nothing.
    bool messageWhenMoved = true;
    // Whether the asker's view is covered while the request runs (a page loaded on scrolling is not).
    bool overlay = true;
};

// Runs one exchange for a screen or a cell. Owns the overlay in the asker's slot (removed exactly once,
// also when the asker is gone), the hop to the main thread, the message, and the guard that keeps an
// answer away from an asker that is gone or now shows another item.
class ScreenExchange {
public:
    ScreenExchange() = delete;

    // `owner` is the screen or the cell that asks and holds `slot`; `screen` is what the overlay covers
    // and where messages go.
    template <class A> static void ask(QObject* owner, OverlaySlot& slot, kit::ViewController* screen, ScreenAsk<A> how)
    {
        auto run = std::make_shared<Run>(owner, slot, screen, std::move(how.stillCurrent), how.messageWhenMoved);
        if (how.overlay)
            run->begin();
        // The builder (which may hold what the user typed) is not kept past the sending.
        const Exchange::Build build = std::move(how.question);
        Exchange::ask<A>(build, how.check, how.fallback,
                         [run, acceptedMessage = how.acceptedMessage, accepted = std::move(how.accepted),
                          finished = std::move(how.finished)](Outcome<A> outcome) {
                             kit::DispatchQueue::main().async([run, acceptedMessage, accepted, finished, outcome] {
                                 const bool isAccepted = outcome.isAccepted();
                                 run->deliver(isAccepted ? acceptedMessage : outcome.message(),
                                              !isAccepted || !acceptedMessage.isEmpty(), [&] {
                                                  if (isAccepted && accepted)
                                                      accepted(*outcome.accepted());
                                                  if (finished)
                                                      finished();
                                              });
                             });
                         });
    }

private:
    // The state of one exchange, touched on the main thread only.
    class Run : public std::enable_shared_from_this<Run> {
    public:
        Run(QObject* owner, OverlaySlot& slot, kit::ViewController* screen, std::function<bool()> stillCurrent,
            bool messageWhenMoved);
        void begin();
        void deliver(const QString& message, bool showMessage, const std::function<void()>& effects);

    private:
        void removeOverlay();

        QPointer<QObject> m_owner;
        OverlaySlot* m_slot;
        QPointer<kit::ViewController> m_screen;
        std::function<bool()> m_stillCurrent;
        bool m_messageWhenMoved;
        QPointer<kit::LoadingOverlay> m_overlay;
        bool m_delivered = false;
    };
};
