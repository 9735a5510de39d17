#pragma once

#include "kit/ui/NavigationBar.h"
#include "kit/ui/ViewController.h"

#include <QList>
#include <QPointer>

class QVariantAnimation;

namespace kit {

// A stack of screens under a navigation bar. The stack (viewControllers()) changes at once;
// what is on screen follows with a slide (or at once when not animated or animations are
// off). Operations asked for while a transition runs - also from the appearance callbacks
// of that transition - are applied to the stack at once and shown when it ends.
//
// The controller owns the screens of its stack. A screen that leaves the stack is deleted
// after it has gone off screen (deleteLater), so a screen may pop itself and return.
//
// Escape and Alt+Left go back one screen, as the back button does, when the bar shows it (a
// screen that hides its back button cannot be left that way); a menu, an alert or another
// cover on top gets Escape first (see FocusChain). Each of the three first asks the top screen
// (ViewController::shouldPopOnBack), which may keep itself on screen.
//
// Appearance order: push B over A: B.viewDidLoad, A.viewWillDisappear, B.viewWillAppear,
// A.viewDidDisappear, B.viewDidAppear. Pop B back to A: B.viewWillDisappear,
// A.viewWillAppear, B.viewDidDisappear, A.viewDidAppear.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root = nullptr, QWidget* parent = nullptr);
    ~NavigationController() override;

    NavigationBar* navigationBar() const { return m_bar; }

    void pushViewController(ViewController* controller, bool animated);
    ViewController* popViewController(bool animated); // nullptr at the root
    QList<ViewController*> popToRootViewController(bool animated);
    QList<ViewController*> popToViewController(ViewController* controller, bool animated);
    void setViewControllers(const QList<ViewController*>& controllers, bool animated);

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;

    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);

    bool isTransitioning() const { return m_transitioning; }

    // Whether the back button is on screen and can be pressed.
    bool canGoBack() const;
    // What the back button does (the top screen asked first); false when it cannot be pressed.
    bool goBack();
    static bool isBackKey(const QKeyEvent* event);

Q_SIGNALS:
    // Sent when the top screen is on screen and its transition has ended.
    void didShowViewController(kit::ViewController* controller);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void forwardAppearanceBegin(bool appearing, bool animated) override;
    void forwardAppearanceEnd() override;

private:
    // Whether going back from the top screen animates (its navigation item says).
    bool backAnimated() const;
    // Pops the top screen unless it keeps itself (shouldPopOnBack).
    void popOnBack();
    void scheduleTransition(bool animated);
    void runTransition(bool animated);
    void finishTransition(ViewController* from, ViewController* to);
    void adopt(ViewController* controller);
    void updateBar();
    void layoutContent();
    void deleteRemoved();
    QRect contentRect() const;
    int barHeight() const;

    NavigationBar* m_bar;
    QWidget* m_content;
    QList<QPointer<ViewController>> m_stack;
    QPointer<ViewController> m_shown; // the screen on display (may have left the stack)
    QList<QPointer<ViewController>> m_removed;
    bool m_transitioning = false;
    bool m_pending = false;
    bool m_pendingAnimated = false;
    bool m_barHidden = false;
    qreal m_barVisibleFraction = 1.0;
    QVariantAnimation* m_barAnimation = nullptr;
    QMetaObject::Connection m_titleConnection;
};

} // namespace kit
