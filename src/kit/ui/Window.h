#pragma once

#include <QPointer>
#include <QWidget>

namespace kit {

class ViewController;

// The application's window: phone-sized by default, resizable, showing one root screen
// that fills it. The last window made key is the "main screen" (see Screen). Tab moves through
// its controls in reading order (FocusChain); Escape reaches the newest cover, then the
// navigation stack on screen.
class Window : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 390;
    static constexpr int kDefaultHeight = 844;

    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    ViewController* rootViewController() const;
    void setRootViewController(ViewController* controller); // the window owns it
    void makeKeyAndVisible();

    static Window* keyWindow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointer<ViewController> m_root;
};

} // namespace kit
