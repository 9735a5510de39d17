#pragma once

#include "kit/ui/Layer.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TabBarItem.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kit {

class NavigationController;
class TabBarController;

// A screen. It is its own view (a widget); containers (navigation and tab bar controllers,
// the window) place it and tell it when it appears and disappears.
//
// Lifecycle: viewDidLoad runs once, before the screen is first shown or takes part in a
// transition; viewWillAppear / viewDidAppear / viewWillDisappear / viewDidDisappear come in
// the order the platform gives them, each appearance paired with one disappearance.
//
// Modal presentation: present() puts a controller (an alert) over the outermost container
// of this screen. One at a time: while one is presented (or still going away), another
// present is refused, the refused controller is deleted and nothing else happens. The
// presented controller takes the keyboard focus when its focus policy asks for it, and gives
// it back to where it was when it goes.
class ViewController : public QWidget {
    Q_OBJECT
public:
    enum class Appearance { disappeared, appearing, appeared, disappearing };

    explicit ViewController(QWidget* parent = nullptr);
    ~ViewController() override;

    QWidget* view() { return this; }

    QString title() const { return m_title; }
    void setTitle(const QString& title); // also the navigation item's and tab bar item's title
    NavigationItem* navigationItem() const { return m_navigationItem; }
    TabBarItem* tabBarItem() const { return m_tabBarItem; }

    ViewController* parentViewController() const;
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_loaded; }
    Appearance appearance() const { return m_appearance; }

    bool present(ViewController* controller, bool animated, std::function<void()> completion = {});
    // On a presenting controller: dismisses what it presents. On a presented one: asks its
    // presenting controller to dismiss it.
    void dismiss(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    Layer* layer() { return Layer::of(this); }

    // For containers: the appearance transitions of a child.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Asked when the user goes back from this screen (the back button, Escape, Alt+Left): true lets
    // the navigation controller pop it, as it does by default. A screen holding unsaved work answers
    // false and settles it itself (it asks, and pops itself when the user chooses to leave).
    virtual bool shouldPopOnBack() { return true; }

Q_SIGNALS:
    void titleChanged(const QString& title);

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // Containers pass the appearance on to the child they show.
    virtual void forwardAppearanceBegin(bool appearing, bool animated);
    virtual void forwardAppearanceEnd();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    ViewController* presentationHost();
    void finishDismissal(std::function<void()> completion);
    void animatePresented(bool appearing, bool animated, std::function<void()> done);

    QString m_title;
    NavigationItem* m_navigationItem;
    TabBarItem* m_tabBarItem;
    bool m_loaded = false;
    Appearance m_appearance = Appearance::disappeared;
    bool m_appearanceAnimated = false;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    QPointer<QWidget> m_focusBeforePresenting; // gets the focus back after the dismissal
    bool m_dismissing = false;
};

} // namespace kit
