#include "kit/ui/FocusChain.h"

#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/InputPanel.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace kit {

namespace {

struct Cover {
    QPointer<QWidget> widget;
    std::function<bool()> escape;
    // Stays 0 until the cover is shown; real stamps start at 1, so a higher value means shown
    // later.
    quint64 shownAt = 0;
};

quint64 nextStamp()
{
    static quint64 stamp = 0;
    return ++stamp;
}

QList<Cover>& covers()
{
    static QList<Cover> list;
    return list;
}

struct Resume {
    QPointer<QWidget> stop;
    QPointer<QWidget> holder;
};

Resume& resume()
{
    static Resume r;
    return r;
}

// The panel's controls right after its field: those of the input view, then those of the bar.
void followField(QList<QWidget*>& stops, QWidget* root)
{
    InputPanel* panel = InputPanel::forWindow(root->window(), false);
    if (!panel || !panel->isShowing() || !panel->field())
        return;
    const qsizetype at = stops.indexOf(panel->field());
    if (at < 0)
        return;
    QList<QWidget*> input;
    QList<QWidget*> bar;
    QList<QWidget*> rest;
    for (QWidget* w : std::as_const(stops)) {
        if (panel->inputView() && panel->inputView()->isAncestorOf(w))
            input.append(w);
        else if (panel->isAncestorOf(w))
            bar.append(w);
        else
            rest.append(w);
    }
    if (input.isEmpty() && bar.isEmpty())
        return;
    const qsizetype field = rest.indexOf(panel->field());
    stops = rest.mid(0, field + 1) + input + bar + rest.mid(field + 1);
}

// The field that edits with an input panel (a picker under it), when `widget` is one.
TextField* pickerField(QWidget* widget)
{
    auto* field = qobject_cast<TextField*>(widget);
    return field && (field->inputView() || field->inputAccessoryView()) ? field : nullptr;
}

// The pointer leads into the shared list, so it must not be kept across an append or a removal.
Cover* coverOf(const QWidget* widget)
{
    for (Cover& c : covers())
        if (c.widget == widget)
            return &c;
    return nullptr;
}

// Notes when a cover is shown, so that Escape goes to the newest.
class CoverWatcher : public QObject {
public:
    static CoverWatcher* instance()
    {
        static auto* watcher = new CoverWatcher(QCoreApplication::instance());
        return watcher;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A cover shown again gets a fresh stamp and becomes the newest once more.
        if (event->type() == QEvent::Show)
            if (Cover* c = coverOf(static_cast<QWidget*>(watched)))
                c->shownAt = nextStamp();
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
};

// What of `widget` can be seen in its window: its rectangle clipped by every ancestor.
QRect visibleRect(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // A row 44 high at y 80 in a list 100 high keeps only its upper 20 pixels; one at y 120 ends
    // up empty and is no stop.
    for (const QWidget* p = widget->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

bool hasStopInside(const QWidget* cell)
{
    const QList<QWidget*> inside = cell->findChildren<QWidget*>();
    return std::any_of(inside.begin(), inside.end(), [](const QWidget* w) { return FocusChain::isStop(w); });
}

// Before leaving a cell of a collection view, the item next to it is brought into view, so that
// Tab finds it made.
void revealNeighbours(QWidget* focused, bool next)
{
    // Goes on to the top, so that each of several nested collection views gets to reveal its
    // neighbour.
    for (QWidget* w = focused; w; w = w->parentWidget())
        if (auto* view = qobject_cast<CollectionView*>(w))
            view->revealItemNextTo(focused, next);
}

} // namespace

bool FocusChain::isStop(const QWidget* widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    // Containers are no stops: a screen, a scroll area (its items are), a cell that has controls.
    if (qobject_cast<const ViewController*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget))
        return false;
    // A cell gives up its own stop only for a control that is itself a stop now; with its button
    // disabled, the cell can take the focus again.
    if (qobject_cast<const CollectionViewCell*>(widget) && hasStopInside(widget))
        return false;
    if (visibleRect(widget).isEmpty())
        return false;
    return !isCovered(widget);
}

QList<QWidget*> FocusChain::order(QWidget* root)
{
    if (!root)
        return {};
    struct Stop {
        QWidget* widget;
        QRect rect;
    };
    QList<Stop> stops;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all)
        if (isStop(w))
            stops.append({w, visibleRect(w)});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.rect.top() < b.rect.top(); });
    // Rows: a stop whose middle lies beside the first stop of the row belongs to it.
    QList<QWidget*> result;
    for (qsizetype i = 0; i < stops.size();) {
        const QRect first = stops.at(i).rect;
        qsizetype end = i + 1;
        while (end < stops.size() && stops.at(end).rect.center().y() <= first.bottom())
            ++end;
        std::stable_sort(stops.begin() + i, stops.begin() + end,
                         [](const Stop& a, const Stop& b) { return a.rect.left() < b.rect.left(); });
        for (qsizetype k = i; k < end; ++k)
            result.append(stops.at(k).widget);
        i = end;
    }
    followField(result, root);
    return result;
}

void FocusChain::resumeAfter(QWidget* stop, QWidget* holder)
{
    resume() = Resume{stop, holder};
}

bool FocusChain::move(QWidget* root, bool next)
{
    QWidget* current = QApplication::focusWidget();
    if (current && root->isAncestorOf(current))
        revealNeighbours(current, next);
    const QList<QWidget*> stops = order(root);
    if (stops.isEmpty())
        return false;
    qsizetype index = stops.indexOf(current);
    if (index < 0 && current) {
        // Focus inside a stop (a part of a composite control) counts as the stop.
        for (qsizetype i = 0; i < stops.size() && index < 0; ++i)
            if (stops.at(i)->isAncestorOf(current))
                index = i;
    }
    if (index < 0 && current && current == resume().holder && resume().stop)
        index = stops.indexOf(resume().stop);
    qsizetype target;
    if (index < 0)
        target = next ? 0 : stops.size() - 1;
    else
        target = (index + (next ? 1 : stops.size() - 1)) % stops.size();
    QWidget* to = stops.at(target);
    // Coming into a list from outside, the focus goes to its first item (going back: its last one),
    // not to whichever row is in view of a list scrolled away from it.
    CollectionView* list = nullptr;
    for (QWidget* w = to->parentWidget(); w && w != root; w = w->parentWidget())
        if (auto* view = qobject_cast<CollectionView*>(w))
            list = view;
    if (list && !(current && list->isAncestorOf(current)) && list->revealEdge(next)) {
        const QList<QWidget*> inside = order(list);
        if (!inside.isEmpty())
            to = next ? inside.first() : inside.last();
    }
    InputPanel* panel = InputPanel::forWindow(root->window(), false);
    const bool fromPanel = panel && current && panel->isAncestorOf(current);
    focus(to);
    // Back into a field with a picker from after it: its panel opens, and the focus goes to the
    // panel's last control.
    if (TextField* field = next || fromPanel ? nullptr : pickerField(to); field && field->hasFocus()) {
        if (!panel)
            panel = InputPanel::forWindow(root->window(), false);
        const QList<QWidget*> opened = order(root);
        qsizetype last = opened.indexOf(field);
        while (panel && last >= 0 && last + 1 < opened.size() && panel->isAncestorOf(opened.at(last + 1)))
            ++last;
        if (last >= 0 && opened.at(last) != field)
            focus(opened.at(last));
    }
    return true;
}

void FocusChain::focus(QWidget* widget)
{
    if (!widget)
        return;
    widget->setFocus(Qt::TabFocusReason);
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<CollectionView*>(w))
            view->scrollToVisible(widget);
}

void FocusChain::addCover(QWidget* cover, std::function<bool()> escape)
{
    if (!cover)
        return;
    // Registering a cover again only replaces its action; the stamp, event filter and destroyed
    // connection stay single.
    if (Cover* existing = coverOf(cover)) {
        existing->escape = std::move(escape);
        return;
    }
    // A cover already on screen gets its stamp here, since its show event has passed.
    covers().append({cover, std::move(escape), cover->isVisible() ? nextStamp() : 0});
    cover->installEventFilter(CoverWatcher::instance());
    QObject::connect(cover, &QObject::destroyed, CoverWatcher::instance(), [cover] {
        // The guarded pointer may already be null by now, hence both tests; the raw address is
        // only compared, not followed.
        covers().removeIf([cover](const Cover& c) { return c.widget.isNull() || c.widget == cover; });
    });
}

bool FocusChain::isCovered(const QWidget* widget)
{
    if (covers().isEmpty())
        return false;
    // Each ancestor is tested as well, so a cover laid over a page also covers a button deep
    // inside it. Later siblings are drawn above earlier ones, and both geometries are in the
    // parent's coordinates. A cover that overlaps only partly does not count.
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        const QObjectList& siblings = parent->children();
        const qsizetype at = siblings.indexOf(const_cast<QWidget*>(w));
        for (qsizetype i = at + 1; i < siblings.size(); ++i) {
            auto* sibling = qobject_cast<QWidget*>(siblings.at(i));
            if (sibling && !sibling->isHidden() && coverOf(sibling) && sibling->geometry().contains(w->geometry()))
                return true;
        }
    }
    return false;
}

bool FocusChain::escape(QWidget* window)
{
    // Works on copies, because an action may destroy covers or register new ones while the loop
    // runs; the guarded pointer is therefore tested again before each call.
    QList<Cover> shown;
    for (const Cover& c : covers())
        if (c.widget && c.escape && c.widget->window() == window && c.widget->isVisible() && !isCovered(c.widget))
            shown.append(c);
    std::sort(shown.begin(), shown.end(), [](const Cover& a, const Cover& b) { return a.shownAt > b.shownAt; });
    for (const Cover& c : shown)
        if (c.escape && c.widget && c.escape())
            return true;
    return false;
}

} // namespace kit
