/*
 * Keeps a list of screens with one visible at a time, and a row of buttons that matches the list
 * index for index. Clicks pass through userSelected(), which asks the delegate, while changes from
 * code go straight to select(), where check marks, visibility, geometry and appearance calls
 * change together. Children get appearance calls from select() only while the controller itself is
 * appearing or on screen; its own transitions reach the selected screen through the two forward
 * methods. A screen deleted elsewhere leaves a null entry, so the other indices stay valid.
 */
#include "kit/ui/TabBarController.h"

#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Images.h"
#include "kit/ui/TabBarItem.h"

#include <QAbstractButton>
#include <QPainter>

namespace kit {

namespace {
const QColor kUnselected(153, 153, 153);
constexpr int kTitleHeight = 14; // the title line under a tab's image

// The bar grows with its titles' text.
int barHeight()
{
    // Only the title line scales: if 14 scales to 21, the bar is 49 - 14 + 21 = 56 high.
    return TabBarController::kTabBarHeight - kTitleHeight + Fonts::scaled(kTitleHeight);
}

class TabBarBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(248, 248, 248));
        p.fillRect(QRectF(0, 0, width(), 0.5), QColor(0, 0, 0, 60));
    }
};
} // namespace

// One tab: the item's image above its title, blue when selected.
class TabBarController::Tab : public QAbstractButton {
public:
    Tab(ViewController* controller, QWidget* parent) : QAbstractButton(parent), m_controller(controller)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus); // reached with Tab, chosen with Space
        setCheckable(true);
        // select() keeps the tabs exclusive instead. A click toggles the button before clicked is
        // sent, so tapping the selected tab unchecks it until select() sets the marks again.
        setAutoExclusive(false);
        // The tab is the context of these connections, so they end when rebuildTabs() deletes it,
        // even though the screen lives on.
        connect(controller->tabBarItem(), &TabBarItem::changed, this, [this] { refresh(); });
        connect(controller, &ViewController::titleChanged, this, [this] { refresh(); });
        connect(this, &QAbstractButton::toggled, this, [this] { refresh(); });
        refresh();
    }

    void refresh()
    {
        if (!m_controller)
            return;
        const QString t = m_controller->tabBarItem()->title();
        setText(t.isEmpty() ? m_controller->title() : t);
        // The tab's own font is the one its title is drawn in, so what measures the button
        // measures the title as it is seen.
        QFont f = font();
        if (image().isNull()) {
            Fonts::setSize(f, 15);
            f.setBold(isChecked());
        } else {
            Fonts::setSize(f, 10);
            f.setBold(false);
        }
        setFont(f);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = isChecked() ? Colors::systemBlue() : kUnselected;
        if (hasFocus()) {
            p.setPen(QPen(Colors::systemBlue(), 1.5));
            p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 6, 6);
        }
        const Image tabImage = image();
        p.setFont(font());
        p.setPen(color);
        if (tabImage.isNull()) {
            p.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        // The image covers 6 to 31 and the title starts at 33; an unscaled title line of 14 ends
        // at 47, inside the 49 of the bar.
        tabImage.draw(&p, QRectF((width() - 25) / 2.0, 6, 25, 25), color);
        p.drawText(QRect(0, 33, width(), Fonts::scaled(kTitleHeight)), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    Image image() const { return m_controller ? Images::named(m_controller->tabBarItem()->imageName()) : Image(); }

    // Turns null when the screen is deleted; the tab then keeps its last text and draws without an
    // image.
    QPointer<ViewController> m_controller;
};

TabBarController::TabBarController(QWidget* parent) : ViewController(parent), m_bar(new TabBarBackground(this))
{
    m_bar->setObjectName(QStringLiteral("tabBar"));
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers)
{
    // Read before the list changes, so the screen can stay selected if the new list has it too.
    ViewController* previous = selectedViewController();
    const bool visible = appearance() == Appearance::appeared || appearance() == Appearance::appearing;
    for (const auto& vc : m_controllers) {
        if (vc && !controllers.contains(vc.data())) {
            if (vc == previous && visible) {
                vc->beginAppearanceTransition(false, false);
                vc->endAppearanceTransition();
            }
            // Deletion waits for the event loop, so a screen can be dropped from its own handler
            // and `previous` is still a valid pointer for the lookup below.
            vc->deleteLater();
        }
    }
    m_controllers.clear();
    for (ViewController* vc : controllers) {
        if (!vc)
            continue;
        vc->setParent(this);
        // Hidden explicitly, so that showing the controller does not show all its screens;
        // setParent() does nothing for one that is kept.
        vc->hide();
        m_controllers.append(vc);
    }
    rebuildTabs();
    // With the old index still set, select() could find the kept screen unchanged and return
    // early, leaving it hidden.
    m_selected = -1;
    if (!m_controllers.isEmpty()) {
        const qsizetype keep = m_controllers.indexOf(previous);
        select(keep >= 0 ? static_cast<int>(keep) : 0);
    }
}

QList<ViewController*> TabBarController::viewControllers() const
{
    QList<ViewController*> result;
    // Deleted screens are left out, so positions in this result match the tab indices only while
    // no entry is null.
    for (const auto& vc : m_controllers)
        if (vc)
            result.append(vc);
    return result;
}

ViewController* TabBarController::selectedViewController() const
{
    return m_selected >= 0 && m_selected < m_controllers.size() ? m_controllers.at(m_selected).data() : nullptr;
}

void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_controllers.size())
        return;
    select(index);
}

QAbstractButton* TabBarController::tabButton(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index) : nullptr;
}

void TabBarController::rebuildTabs()
{
    qDeleteAll(m_tabs);
    m_tabs.clear();
    for (int i = 0; i < m_controllers.size(); ++i) {
        auto* tab = new Tab(m_controllers.at(i), m_bar);
        tab->show();
        // The slot holds the index, not the screen, so the tabs have to be rebuilt whenever the
        // list changes.
        connect(tab, &QAbstractButton::clicked, this, [this, i] { userSelected(i); });
        m_tabs.append(tab);
    }
    layoutTabs();
}

void TabBarController::userSelected(int index)
{
    ViewController* target = index < m_controllers.size() ? m_controllers.at(index).data() : nullptr;
    if (!target)
        return;
    if (TabBarControllerDelegate* d = m_delegate.get(); d && !d->tabBarControllerShouldSelect(this, target)) {
        select(m_selected); // put the check marks back
        return;
    }
    select(index);
    // Also told when the current tab is tapped again, in which case select() has only restored the
    // marks.
    if (TabBarControllerDelegate* d = m_delegate.get())
        d->tabBarControllerDidSelect(this, target);
}

void TabBarController::select(int index)
{
    ViewController* old = selectedViewController();
    ViewController* next = index >= 0 && index < m_controllers.size() ? m_controllers.at(index).data() : nullptr;
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs.at(i)->setChecked(i == index);
    // Compares screens after the marks are set, so a call with the current index works as a mere
    // refresh of the marks.
    if (old == next)
        return;
    const bool visible = appearance() == Appearance::appeared || appearance() == Appearance::appearing;
    if (next)
        next->loadViewIfNeeded();
    // Both screens begin their transition before the swap and end it after, so code run at the
    // beginning still sees the old selectedIndex(), and code run at the end sees the new one.
    if (visible) {
        if (old)
            old->beginAppearanceTransition(false, false);
        if (next)
            next->beginAppearanceTransition(true, false);
    }
    m_selected = index;
    if (old)
        old->hide();
    if (next) {
        next->setGeometry(0, 0, width(), qMax(0, height() - barHeight()));
        next->show();
    }
    if (visible) {
        if (old)
            old->endAppearanceTransition();
        if (next)
            next->endAppearanceTransition();
    }
    Q_EMIT selectedIndexChanged(index);
}

void TabBarController::layoutTabs()
{
    m_bar->setGeometry(0, height() - barHeight(), width(), barHeight());
    // The screens become children after the bar and would otherwise lie on top of it.
    m_bar->raise();
    const int n = static_cast<int>(m_tabs.size());
    for (int i = 0; i < n; ++i) {
        // Both edges come from the full width, so neighbours share an edge and rounding leaves no
        // gap: 100 pixels over 3 tabs give 0, 33, 66, 100.
        const int x0 = width() * i / n;
        const int x1 = width() * (i + 1) / n;
        m_tabs.at(i)->setGeometry(x0, 0, x1 - x0, barHeight());
    }
    if (ViewController* vc = selectedViewController())
        vc->setGeometry(0, 0, width(), qMax(0, height() - barHeight()));
}

void TabBarController::resizeEvent(QResizeEvent* event)
{
    ViewController::resizeEvent(event);
    layoutTabs();
}

void TabBarController::forwardAppearanceBegin(bool appearing, bool animated)
{
    if (ViewController* vc = selectedViewController())
        vc->loadViewIfNeeded();
    // Looked up again because loading runs the screen's own code, which may change the selection.
    if (ViewController* vc = selectedViewController())
        vc->beginAppearanceTransition(appearing, animated);
}

void TabBarController::forwardAppearanceEnd()
{
    if (ViewController* vc = selectedViewController())
        vc->endAppearanceTransition();
}

} // namespace kit
