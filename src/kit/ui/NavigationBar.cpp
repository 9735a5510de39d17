/*
 * Draws the bar and keeps its title, back button and bar buttons in step with one navigation item.
 * A new item, or a change the current one reports, leads to rebuild(), which makes the bar buttons
 * anew and decides whether the back button shows. It then hands over to relayout(), which also
 * runs on resize. relayout() calls layOut() with less and less button text until the title fits
 * uncut. The bar holds the item and the bar buttons through guarded pointers, so code that walks
 * the buttons tests for null before using one.
 */
#include "kit/ui/NavigationBar.h"

#include "kit/ui/BarButton.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

namespace kit {

namespace {
constexpr int kSideMargin = 8;
// In pixels. A back title wider than this in the button's font is replaced by the generic word in
// rebuild(), not cut.
constexpr int kMaxBackTitleWidth = 110;

Image chevron()
{
    static const Image image = Image::fromSvg(
        QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='13' height='22' viewBox='0 0 13 22'>"
                          "<path d='M11 2 L2 11 L11 20' fill='none' stroke='#000' stroke-width='2.6' "
                          "stroke-linecap='round' stroke-linejoin='round'/>"
                          "</svg>"));
    return image;
}
} // namespace

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent),
      m_title(new QLabel(this)),
      m_back(new Button(this)),
      m_barTint(QColor(248, 248, 248)),
      m_titleColor(Qt::black),
      m_tint(Colors::systemBlue())
{
    setObjectName(QStringLiteral("navigationBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = m_title->font();
    Fonts::setSize(f, 17);
    f.setBold(true);
    m_title->setFont(f);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("navigationTitle"));
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setImage(chevron());
    m_back->setImageSize(QSize(13, 22));
    m_back->setContentInsets(QMargins(4, 0, 4, 0));
    QFont bf = m_back->font();
    Fonts::setSize(bf, 17);
    m_back->setFont(bf);
    // Hidden explicitly, so isBackButtonShown() is false until rebuild() decides otherwise.
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, &NavigationBar::backTapped);
    setTitleTextColor(m_titleColor);
    setTintColor(m_tint);
}

void NavigationBar::setBarTintColor(const QColor& color)
{
    m_barTint = color;
    update();
}

void NavigationBar::setTitleTextColor(const QColor& color)
{
    m_titleColor = color;
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, color);
    m_title->setPalette(pal);
}

void NavigationBar::setTintColor(const QColor& color)
{
    m_tint = color;
    m_back->setTitleColor(color);
    m_back->setTintColor(color);
    // Recolours the buttons that exist now. Buttons made later take the stored m_tint in
    // rebuild().
    for (const auto& b : m_left)
        if (b)
            b->setBarTint(color);
    for (const auto& b : m_right)
        if (b)
            b->setBarTint(color);
}

void NavigationBar::setTopItem(NavigationItem* item, const QString& fallbackTitle, bool canGoBack,
                               const QString& backTitle)
{
    // The connection is replaced only when the item differs, so setting the same item again does
    // not make rebuild() run twice for one change. The rebuild below runs in either case, because
    // the titles or canGoBack may have changed.
    if (m_item != item) {
        disconnect(m_itemConnection);
        m_item = item;
        if (item)
            m_itemConnection = connect(item, &NavigationItem::changed, this, &NavigationBar::rebuild);
    }
    m_fallbackTitle = fallbackTitle;
    m_canGoBack = canGoBack;
    m_backTitle = backTitle;
    rebuild();
}

QString NavigationBar::title() const
{
    return m_item && !m_item->title().isEmpty() ? m_item->title() : m_fallbackTitle;
}

QAbstractButton* NavigationBar::backButton() const
{
    return m_back;
}

bool NavigationBar::isBackButtonShown() const
{
    // Asks isHidden() rather than isVisible(), so the answer does not depend on whether the window
    // itself is on screen.
    return !m_back->isHidden();
}

QList<QAbstractButton*> NavigationBar::leftButtons() const
{
    QList<QAbstractButton*> result;
    for (const auto& b : m_left)
        if (b)
            result.append(b);
    return result;
}

QList<QAbstractButton*> NavigationBar::rightButtons() const
{
    QList<QAbstractButton*> result;
    for (const auto& b : m_right)
        if (b)
            result.append(b);
    return result;
}

void NavigationBar::rebuild()
{
    // The focus stays with the item whose button had it: the buttons are made anew.
    QPointer<BarButtonItem> focusedItem;
    for (const auto& b : m_left + m_right)
        if (b && b->hasFocus())
            focusedItem = b->item();
    for (const auto& b : m_left)
        delete b;
    for (const auto& b : m_right)
        delete b;
    // The lists still hold an entry for each deleted button, now null, so they are emptied before
    // being filled again.
    m_left.clear();
    m_right.clear();
    if (m_item) {
        for (BarButtonItem* it : m_item->leftBarButtonItems()) {
            if (it->isFlexibleSpace())
                continue;
            auto* b = new BarButton(it, this);
            b->setBarTint(m_tint);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            b->show();
            m_left.append(b);
        }
        for (BarButtonItem* it : m_item->rightBarButtonItems()) {
            if (it->isFlexibleSpace())
                continue;
            auto* b = new BarButton(it, this);
            b->setBarTint(m_tint);
            b->show();
            m_right.append(b);
        }
    }
    // Tests m_left after it has been filled: one left button is enough to take the back button's
    // place, while an item with nothing but flexible spaces on the left does not.
    const bool showBack = m_canGoBack && m_left.isEmpty() && !(m_item && m_item->hidesBackButton());
    QString back = m_backTitle;
    const QFontMetrics fm(m_back->font());
    if (back.isEmpty() || fm.horizontalAdvance(back) > kMaxBackTitleWidth)
        back = QCoreApplication::translate("kit::NavigationBar", "Назад");
    m_backShownTitle = back;
    m_back->setVisible(showBack);
    relayout();
    // The parent check makes sure the item's view now belongs to this bar before it gets the
    // focus.
    if (focusedItem && focusedItem->view() && focusedItem->view()->parentWidget() == this)
        focusedItem->view()->setFocus(Qt::OtherFocusReason);
}

void NavigationBar::relayout()
{
    // A title that would be cut (a large desktop text size) leaves the bar's centre for the room
    // between the buttons, then takes the back button's text (the back button keeps its chevron and
    // its name for screen readers), then the bar buttons with an image show it alone.
    m_back->setUntitledName(m_backShownTitle);
    // Starts again from the full text and uncompacted buttons, so that a bar that has grown wider
    // gets back what a narrower one gave up.
    m_back->setTitle(m_backShownTitle);
    const QList<QPointer<BarButton>> barButtons = m_left + m_right;
    for (const auto& b : barButtons)
        if (b)
            b->setCompact(false);
    // Each layOut() call really places the widgets, so the first attempt that succeeds is the
    // layout that stays. The centred form is tried first.
    if (layOut(true) || layOut(false))
        return;
    if (!m_back->isHidden() && !m_backShownTitle.isEmpty()) {
        m_back->setTitle(QString());
        if (layOut(true) || layOut(false))
            return;
    }
    bool compacted = false;
    for (const auto& b : barButtons)
        if (b && b->canBeCompact()) {
            b->setCompact(true);
            compacted = true;
        }
    // When even the compact buttons leave too little room, the last call stands: the title is cut,
    // in the space between the sides.
    if (compacted && !layOut(true))
        layOut(false);
}

// For example, in a bar 390 wide with a back button of 60 and two right buttons of 50, left
// becomes 68 and right 282. Centred, side is max(68, 108) + 4 = 112, and the title gets 390 - 224
// = 166. Otherwise it starts at 72 and gets 282 - 68 - 8 = 206.
bool NavigationBar::layOut(bool centred)
{
    const int h = height();
    int left = kSideMargin;
    if (!m_back->isHidden()) {
        const int w = m_back->sizeHint().width();
        m_back->setGeometry(left - 4, 0, w, h);
        left += w;
    }
    for (const auto& b : m_left) {
        const int w = b->sizeHint().width();
        b->setGeometry(left, 0, w, h);
        left += w;
    }
    int right = width() - kSideMargin;
    // Placed from the edge inwards, so the first right button is the outermost.
    for (const auto& b : m_right) {
        const int w = b->sizeHint().width();
        right -= w;
        b->setGeometry(right, 0, w, h);
    }
    // The title is centred on the bar, narrowed symmetrically when the sides need room; or centred
    // in the room between the sides.
    const int side = qMax(left, width() - right) + 4;
    const int titleLeft = centred ? side : left + 4;
    // On a very narrow bar the sides can meet or overlap. The width then stays at 0 instead of
    // going negative.
    const int titleWidth = qMax(0, centred ? width() - 2 * side : right - left - 8);
    const QFontMetrics fm(m_title->font());
    const QString whole = title();
    const QString shown = fm.elidedText(whole, Qt::ElideRight, titleWidth);
    m_title->setText(shown);
    // A cut title keeps its whole text in the tool tip and the accessible name. Both are cleared
    // again once the title fits.
    m_title->setToolTip(shown == whole ? QString() : whole);
    m_title->setAccessibleName(shown == whole ? QString() : whole);
    m_title->setGeometry(titleLeft, 0, titleWidth, h);
    return shown == whole;
}

void NavigationBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The title's room depends on the width, so the attempts start over at each new size.
    relayout();
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor bar = m_barTint;
    // A tint with transparency is painted opaque. The stored m_barTint keeps its alpha.
    bar.setAlpha(255);
    p.fillRect(rect(), bar);
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 60));
}

} // namespace kit
