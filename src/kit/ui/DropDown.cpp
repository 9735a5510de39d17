/*
 * Shows a list of options on an overlay that fills the anchor's window. show builds a fresh
 * Overlay with a ListView and one cell per item, and hide discards it, so no cell outlives a
 * showing for reuse. Mouse releases are turned into a row by the list, while keys are handled by
 * the overlay, which moves the focus between cells; both ways of choosing end in
 * DropDown::selectRow, which hides the list before it runs the selection action.
 */
#include "kit/ui/DropDown.h"

#include "kit/ui/Colors.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace kit {

namespace {
constexpr int kMargin = 8;

// The list itself: rows stacked, a hairline between them.
class ListView : public View {
public:
    ListView(QWidget* parent, std::function<void(int)> tapped) : View(parent), m_tapped(std::move(tapped))
    {
        setObjectName(QStringLiteral("dropDownList"));
        setBackgroundColor(Qt::white);
        layer()->setCornerRadius(8);
        layer()->setShadowColor(QColor(Qt::black));
        layer()->setShadowOpacity(0.25f);
        layer()->setShadowRadius(8);
        layer()->setShadowOffset(QSizeF(0, 2));
    }

protected:
    // Accepted so that the press does not travel up to the overlay, where a press closes the list.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        const QPoint p = event->position().toPoint();
        if (!rect().contains(p))
            return;
        // Rows may differ in height (a long option wraps), so the row is the one under the point.
        for (int i = 0; i < rowBottoms.size(); ++i)
            if (p.y() < rowBottoms.at(i)) {
                m_tapped(i);
                return;
            }
    }

public:
    // The bottom edge of each row, exclusive, appended by build from top to bottom. With 44 and
    // 110, y = 43 is row 0 and y = 44 is row 1.
    QList<int> rowBottoms;

private:
    std::function<void(int)> m_tapped;
};
} // namespace

// Covers the window: a tap that misses the list closes it.
class DropDown::Overlay : public QWidget {
public:
    Overlay(QWidget* window, DropDown* owner) : QWidget(window), m_owner(owner)
    {
        setObjectName(QStringLiteral("dropDownOverlay"));
        setGeometry(window->rect());
        window->installEventFilter(this);
        FocusChain::addCover(this, [this] {
            if (m_owner)
                m_owner->hide();
            return true;
        });
    }

    ListView* list = nullptr;
    QList<QPointer<DropDownCell>> cells;

    int focusedRow() const
    {
        QWidget* focused = QApplication::focusWidget();
        for (int i = 0; i < cells.size(); ++i)
            if (cells.at(i) && cells.at(i) == focused)
                return i;
        return -1;
    }

    // Does nothing for a row out of range, so callers may pass -1 when there are no rows.
    void focusRow(int row)
    {
        if (row >= 0 && row < cells.size() && cells.at(row))
            cells.at(row)->setFocus(Qt::TabFocusReason);
    }

protected:
    // Receives the keys that a focused cell leaves unhandled, as Qt passes them up through the
    // parents.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int rows = static_cast<int>(cells.size());
        const int row = focusedRow();
        switch (event->key()) {
        case Qt::Key_Escape:
            if (m_owner)
                m_owner->hide();
            break;
        case Qt::Key_Down:
            // Wraps from the last row to the first; with no row focused, -1 + 1 gives row 0.
            focusRow(rows > 0 ? (row + 1) % rows : -1);
            break;
        case Qt::Key_Up:
            // With three rows, Up from row 0 gives (0 + 2) % 3 = 2. No focused row is handled
            // apart, because the same formula would turn -1 into row 1 and not the last one.
            focusRow(rows > 0 ? (row < 0 ? rows - 1 : (row + rows - 1) % rows) : -1);
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Auto-repeat is ignored so that a key still held down from opening the list does not
            // choose the first row.
            if (row >= 0 && m_owner && !event->isAutoRepeat())
                m_owner->selectRow(row);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_owner)
            m_owner->hide();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The overlay's size and the list's position are worked out once, in build, so a resized
        // window closes the list instead of leaving it misplaced.
        if (watched == parentWidget() && event->type() == QEvent::Resize && m_owner)
            m_owner->hide();
        return QWidget::eventFilter(watched, event);
    }

private:
    QPointer<DropDown> m_owner;
};

DropDown::DropDown(QObject* parent) : QObject(parent), m_factory([] { return new DropDownCell; }) {}

DropDown::~DropDown()
{
    // The overlay is a child of the window, not of this object, so it has to be deleted here.
    if (m_overlay)
        m_overlay->deleteLater();
}

void DropDown::setAnchorView(QWidget* view)
{
    // The two kinds of anchor exclude each other: setting one clears the other, and the latest
    // call wins.
    m_anchorView = view;
    m_anchorItem = nullptr;
}

void DropDown::setAnchor(BarButtonItem* item)
{
    m_anchorItem = item;
    m_anchorView = nullptr;
}

QWidget* DropDown::anchorView() const
{
    if (m_anchorItem)
        return m_anchorItem->view();
    return m_anchorView;
}

void DropDown::setDataSource(const QStringList& items)
{
    m_items = items;
    if (isShown()) {
        // Read before hide, which clears m_overlay. An open list is rebuilt in the same window, so
        // listeners get hidden and then shown.
        QWidget* window = m_overlay->parentWidget();
        hide();
        build(window);
    }
}

bool DropDown::isShown() const
{
    // isHidden, unlike isVisible, stays false while just the window around the overlay is out of
    // sight.
    return m_overlay && !m_overlay->isHidden();
}

QList<DropDownCell*> DropDown::cells() const
{
    QList<DropDownCell*> result;
    if (m_overlay)
        for (const auto& c : m_overlay->cells)
            if (c)
                result.append(c);
    return result;
}

QWidget* DropDown::listView() const
{
    return m_overlay ? m_overlay->list : nullptr;
}

void DropDown::show()
{
    QWidget* anchor = anchorView();
    if (!anchor || !anchor->window()) {
        qWarning("kit: a drop-down list needs an anchor on screen");
        return;
    }
    // Closes a list that is already open, so a second show replaces it and does not stack another
    // overlay.
    hide();
    build(anchor->window());
}

void DropDown::build(QWidget* window)
{
    auto* overlay = new Overlay(window, this);
    m_overlay = overlay;
    // The rows and the list grow with the text; the list stays inside the window, and an option
    // too long for a line there wraps onto the next and makes its row taller.
    const int cellHeight = Fonts::scaled(m_cellHeight);
    overlay->list = new ListView(overlay, [this](int row) { selectRow(row); });
    const int rows = static_cast<int>(m_items.size());
    // Leaves a margin on both sides: a window 320 wide allows at most 304.
    const int w = qMin(Fonts::scaled(m_width), window->width() - 2 * kMargin);
    int h = 0;
    for (int i = 0; i < rows; ++i) {
        DropDownCell* cell = m_factory ? m_factory() : new DropDownCell;
        cell->setParent(overlay->list);
        // Clicks pass through the cell to the ListView, which works out the row from the position.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell->setFocusPolicy(Qt::TabFocus);
        cell->setObjectName(QStringLiteral("dropDownCell%1").arg(i));
        cell->optionLabel()->setText(m_items.at(i));
        cell->setGeometry(0, h, w, cellHeight);
        if (m_configure)
            m_configure(i, m_items.at(i), cell);
        // Measured after the configuration step, so text or fonts changed there count towards the
        // height. The row grows when needed but is not made lower than cellHeight.
        const int needed = cell->heightForText();
        if (needed > cellHeight)
            cell->setGeometry(0, h, w, needed);
        h += cell->height();
        overlay->list->rowBottoms.append(h);
        overlay->cells.append(cell);
    }
    // Under the anchor, kept inside the window.
    QWidget* anchor = anchorView();
    QPoint origin(kMargin, kMargin);
    if (anchor) {
        const QPoint bottomLeft = anchor->mapTo(window, QPoint(0, anchor->height()));
        origin = bottomLeft;
    }
    // In a window 320 wide, a list of 230 starts at 82 at most, so an anchor at 200 has its list
    // moved left. qMax keeps the upper bound from falling below the lower one when the list hardly
    // fits.
    origin.setX(qBound(kMargin, origin.x(), qMax(kMargin, window->width() - w - kMargin)));
    // Near the bottom edge the list moves up and may cover its anchor.
    origin.setY(qBound(0, origin.y(), qMax(0, window->height() - h - kMargin)));
    overlay->list->setGeometry(origin.x(), origin.y(), w, h);
    overlay->raise();
    overlay->show();
    // Opened from the keyboard: the rows take the keys.
    QWidget* focused = QApplication::focusWidget();
    // Remembered for hide, which gives the focus back when a row held it.
    m_focusBefore = focused;
    if (anchor && focused == anchor)
        overlay->focusRow(0);
    Q_EMIT shown();
}

void DropDown::hide()
{
    if (!m_overlay)
        return;
    QPointer<Overlay> overlay = m_overlay;
    // Cleared before anything else happens, so that isShown is already false and a nested call to
    // hide returns at once.
    m_overlay = nullptr;
    // Must be read before the overlay is hidden, since hiding a widget takes the focus away from
    // its children.
    const bool hadFocus = overlay->isAncestorOf(QApplication::focusWidget());
    overlay->hide();
    // Deferred, because hide is often called from an event handler of the overlay or its list,
    // which must outlive that call.
    overlay->deleteLater();
    if (hadFocus && m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    Q_EMIT hidden();
}

void DropDown::selectRow(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Copied before hide, whose hidden signal may lead a listener to replace m_items. The action
    // runs last, with the list closed, so it can open the list again.
    const QString item = m_items.at(index);
    hide();
    if (m_selection)
        m_selection(index, item);
}

} // namespace kit
