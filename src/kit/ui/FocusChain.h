#pragma once

#include <QList>

#include <functional>

class QWidget;

namespace kit {

// Where the keyboard focus can go. Tab and Shift+Tab visit the controls of a window in reading
// order (rows from the top, each row left to right, as they are seen on screen), whatever order
// the widgets were made in. Hidden, disabled, clipped-away and covered controls are no stops, nor
// is a screen itself. A collection view cell is a stop only when it holds no control of its own.
//
// A text field being edited with an input panel (a picker) is followed by the panel's controls:
// first the input view's, then the accessory bar's. Shift+Tab coming back to such a field from
// after it opens the panel and lands on its last control, so that it retraces Tab.
//
// A cover is a view laid over its earlier siblings (a menu, an alert, a loading overlay, a zoomed
// photograph): while it is shown, the keyboard does not reach what it covers, just as a tap does
// not. A cover may have an Escape action; Escape runs the one of the newest cover shown.
class FocusChain {
public:
    FocusChain() = delete;

    // The stops under `root` (itself included when it is one), in reading order.
    static QList<QWidget*> order(QWidget* root);
    // Moves the focus to the next (or previous) stop under `root`, wrapping around; a control in a
    // collection view is scrolled into view. False when there is no stop.
    static bool move(QWidget* root, bool next);
    // Gives the focus to `widget` as Tab does and keeps it in view.
    static void focus(QWidget* widget);
    static bool isStop(const QWidget* widget);
    // While `holder` (not itself a stop) keeps the focus, Tab and Shift+Tab go on from `stop`, as
    // if it still had the focus: a control that went away hands the focus to its window this way.
    static void resumeAfter(QWidget* stop, QWidget* holder);

    // Registers `cover`; it stays one until it is destroyed. `escape` answers whether it did
    // something (a message box without buttons lets Escape pass).
    static void addCover(QWidget* cover, std::function<bool()> escape = {});
    // Whether a shown cover lies over `widget`.
    static bool isCovered(const QWidget* widget);
    // Runs the Escape action of the newest shown cover in `window` that is not itself covered.
    // False when there is none.
    static bool escape(QWidget* window);
};

} // namespace kit
