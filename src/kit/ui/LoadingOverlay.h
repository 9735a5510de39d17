#pragma once

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/View.h"

#include <QPointer>

namespace kit {

// The loading overlay of the screens: a view with the bounds of the view it covers,
// light grey at alpha 0.6, with a large animating activity indicator at its centre.
// It follows the covered view's size and swallows touches meant for what it covers; the
// keyboard does not reach what it covers either. Assistive technologies read it as a busy
// progress indicator named "Загрузка".
class LoadingOverlay : public View {
    Q_OBJECT
public:
    explicit LoadingOverlay(QWidget* covered);

    // Makes an overlay over `covered`, shows it on top and returns it.
    static LoadingOverlay* show(QWidget* covered);
    // Removes the overlay from its view (deleted later); later calls do nothing.
    void remove();

    ActivityIndicator* activityIndicator() const { return m_indicator; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_covered;
    ActivityIndicator* m_indicator;
    bool m_removed = false;
};

} // namespace kit
