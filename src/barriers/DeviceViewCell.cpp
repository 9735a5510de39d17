/*
 * Draws one device as a card and lets the user open it. configure() fills the cell from a device
 * and remembers the screen; after that a tap on the button runs openBarrier(), which asks for
 * confirmation through that screen, and the confirmed action runs runOpenCommand(), which sends
 * the request. Cells are reused, so configure() sets the whole look each time and
 * prepareForReuse() drops device and screen. Without a screen, both steps of the command do
 * nothing.
 */
#include "barriers/DeviceViewCell.h"

#include "barriers/Device.h"
#include "barriers/MainViewController.h"
#include "barriers/OpenBarrierAnswer.h"
#include "barriers/OpenBarrierQuestion.h"
#include "kit/Graphemes.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Images.h"
#include "kit/ui/Label.h"
#include "screens/ScreenExchange.h"

#include <QPainter>

#include <optional>

const QString DeviceViewCell::reuseIdentifier = QStringLiteral("DeviceViewCell");

namespace {

constexpr int kPadding = 12;
constexpr int kButtonHeight = 40;

// The first `count` user-perceived characters of text followed by "...", or none when it has no more
// than `count`.
std::optional<QString> cutAfter(const QString& text, int count)
{
    // Counting what the reader sees as characters keeps the cut from splitting an emoji or a
    // letter from its accent.
    if (kit::Graphemes::count(text) <= count)
        return std::nullopt;
    return kit::Graphemes::prefix(text, count) + QStringLiteral("...");
}

} // namespace

DeviceViewCell::DeviceViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_icon(new kit::ImageView(this)),
      m_name(new kit::Label(this)),
      m_address(new kit::Label(this)),
      m_btnOpen(new kit::Button(this))
{
    setObjectName(reuseIdentifier);
    // The card is shorter than the widget, so the cell paints the layer itself in paintEvent(),
    // inside cardRect().
    layer()->setPaintedByView(true);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    m_name->setObjectName(QStringLiteral("name"));
    m_address->setObjectName(QStringLiteral("address"));
    for (kit::Label* label : {m_name, m_address}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Clicks on the texts fall through to the cell.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QFont nameFont = m_name->font();
    kit::Fonts::setSize(nameFont, 16);
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, QColor(28, 28, 30));
    m_name->setPalette(namePalette);
    QFont addressFont = m_address->font();
    kit::Fonts::setSize(addressFont, 13);
    m_address->setFont(addressFont);
    QPalette addressPalette = m_address->palette();
    addressPalette.setColor(QPalette::WindowText, kit::Colors::white(0.4));
    m_address->setPalette(addressPalette);

    m_btnOpen->setObjectName(QStringLiteral("btnOpen"));
    m_btnOpen->setTitle(tr("Открыть"));
    QFont buttonFont = m_btnOpen->font();
    kit::Fonts::setSize(buttonFont, 16);
    buttonFont.setBold(true);
    m_btnOpen->setFont(buttonFont);
    connect(m_btnOpen, &QAbstractButton::clicked, this, &DeviceViewCell::openBarrier);
}

DeviceViewCell::~DeviceViewCell() = default;

QWidget* DeviceViewCell::aView() const
{
    return m_aView.view();
}

QString DeviceViewCell::nameText(const QString& name, bool isViewWithCatalog)
{
    if (name.isEmpty())
        return tr("Имя не указано");
    if (isViewWithCatalog)
        return name;
    // The grid shows names of 19 characters or more as 18 characters and "...".
    if (const auto cut = cutAfter(name, 18))
        return *cut;
    return name;
}

// An address of 100 characters stays whole; one of 101 is shown as its first 100 and "...".
QString DeviceViewCell::addressText(const QString& address)
{
    if (address.isEmpty())
        return tr("Адрес не задан");
    if (const auto cut = cutAfter(address, 100))
        return *cut;
    return address;
}

// The device may be null: the card then shows the placeholder texts, no icon name and a disabled
// button.
void DeviceViewCell::configure(const std::shared_ptr<Device>& device, MainViewController* screen,
                               bool isViewWithCatalog)
{
    m_wide = isViewWithCatalog;
    kit::Layer* card = layer();
    card->setBorderColor(kit::Colors::gray());
    card->setBorderWidth(0.5);
    card->setCornerRadius(5);

    m_icon->setImageNamed(device ? device->icon() : QString());
    m_device = device;
    m_viewController = screen;

    const bool active = device && device->isActive();
    m_btnOpen->setEnabled(active);
    m_btnOpen->setCornerRadius(3);
    // Both branches set the same four properties, so nothing of the previous device's state
    // survives in a reused cell.
    if (active) {
        m_btnOpen->setTitleColor(kit::Colors::white());
        m_btnOpen->setBackgroundColor(kit::Colors::systemGreen());
        m_btnOpen->setBackgroundImage(QStringLiteral("bg_btn_open_active"));
        card->setBackgroundColor(kit::Colors::white());
    } else {
        m_btnOpen->setTitleColor(kit::Colors::lightGray());
        m_btnOpen->setBackgroundColor(kit::Colors::darkGray());
        m_btnOpen->setBackgroundImage(QStringLiteral("bg_btn_open_inactive"));
        card->setBackgroundColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f));
    }

    // A cut name or address shows whole in its tool tip; the card reads whole.
    const QString name = device ? device->name() : QString();
    const QString address = device ? device->address() : QString();
    // The full texts are kept apart from the shown ones, because nameText() and addressText() may
    // cut them.
    const QString wholeName = name.isEmpty() ? tr("Имя не указано") : name;
    const QString wholeAddress = address.isEmpty() ? tr("Адрес не задан") : address;
    m_name->setText(nameText(name, isViewWithCatalog));
    m_name->setFullText(wholeName);
    m_address->setText(addressText(address));
    m_address->setFullText(wholeAddress);
    setAccessibleName(wholeName);
    setAccessibleDescription(wholeAddress + QStringLiteral(", ") + (active ? tr("активен") : tr("неактивен")));
    m_btnOpen->setAccessibleDescription(wholeName);
    // The layout depends on m_wide, the title and the texts, which can change without a resize
    // event.
    relayout();
    update();
}

// Once the screen is cleared, a tap on the button is ignored until configure() runs again.
void DeviceViewCell::prepareForReuse()
{
    m_device.reset();
    m_viewController = nullptr;
}

// The bottom kCardGap pixels of the cell are left unpainted as the space below the card; a cell
// lower than the gap gives a card of height zero.
QRect DeviceViewCell::cardRect() const
{
    return QRect(0, 0, width(), qMax(0, height() - kCardGap));
}

void DeviceViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    relayout();
}

// Icon on top, then name and address centred, the open button along the bottom of the card.
// The labels get whole lines; what does not fit ends in "…".
void DeviceViewCell::relayout()
{
    const QRect card = cardRect();
    const int inner = qMax(0, card.width() - 2 * kPadding);
    // The wide card has the larger icon, so its text starts at 16 + 112 + 10 = 138, in the grid at
    // 16 + 76 + 10 = 102.
    const int iconSize = m_wide ? 112 : 76;
    const int iconTop = kPadding + 4;
    m_icon->setGeometry((card.width() - iconSize) / 2, iconTop, iconSize, iconSize);

    const int buttonHeight = kit::Fonts::scaled(kButtonHeight);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a card 240 high and
    // a button of 40 the top is 240 - 12 - 40 = 188.
    const int buttonTop = card.bottom() + 1 - kPadding - buttonHeight;
    // A title wider than the padded card (larger text in the grid) takes the card's whole width.
    const QMargins insets = m_btnOpen->contentInsets();
    // Example: a card 160 wide leaves 136 inside the padding. A title that needs 140 with its
    // insets does not fit, so the side margin drops to 4 and the button becomes 152 wide.
    const bool wide =
        m_btnOpen->fontMetrics().horizontalAdvance(m_btnOpen->title()) + insets.left() + insets.right() > inner;
    const int side = wide ? 4 : kPadding;
    m_btnOpen->setGeometry(side, buttonTop, qMax(0, card.width() - 2 * side), buttonHeight);

    // Places one label and returns the height it took, from which the caller finds the top of the
    // next.
    auto place = [inner](kit::Label* label, int top, int room, int maxLines) {
        label->setNumberOfLines(maxLines);
        // A word wider than the card (larger text) makes the font smaller rather than break inside.
        label->resize(inner, label->height());
        kit::Fonts::shrinkToFit(label);
        // Measured after the shrinking, since the font may have changed; at least 1, because it is
        // a divisor below.
        const int lineHeight = qMax(1, QFontMetrics(label->font()).lineSpacing());
        // The room is rounded down to whole lines so that no line is cut through the middle: 50
        // pixels with lines of 20 give 40. Negative room gives height 0.
        const int height = qMin(label->heightForWidth(inner), qMax(0, room) / lineHeight * lineHeight);
        label->setGeometry(kPadding, top, inner, height);
        return height;
    };
    int y = iconTop + iconSize + 10;
    const int textBottom = buttonTop - 8;
    // The name is placed first and limited to two lines; the address gets what remains. With text
    // ending at 180 and a name 40 high from 102, the address starts at 146 and has 34 pixels left.
    y += place(m_name, y, textBottom - y, 2) + 4;
    place(m_address, y, textBottom - y, 0);
}

void DeviceViewCell::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    layer()->paintBackground(painter, card);
    // The inset of 0.25 is half the border width of 0.5 that configure() sets, which keeps the
    // line within the card's edge.
    layer()->paintBorder(painter, card.adjusted(0.25, 0.25, -0.25, -0.25));
    // The base class paints last, over the card's background and border.
    kit::CollectionViewCell::paintEvent(event);
}

// Only asks; no command is sent until the user confirms in the alert.
void DeviceViewCell::openBarrier()
{
    MainViewController* screen = m_viewController;
    if (!screen)
        return;
    const QString name = m_device ? m_device->name() : tr("Без названия");
    auto* alert = new kit::AlertController(tr("Открыть доступ для <") + name + u'>', QString());
    // The alert belongs to the screen's presentation and may outlast the cell, so its action holds
    // a guarded pointer.
    QPointer<DeviceViewCell> self(this);
    alert->addAction(kit::AlertAction(tr("Открыть"), kit::AlertAction::Style::defaultStyle, [self] {
        if (self)
            self->runOpenCommand();
    }));
    // The cancel action has no handler, so choosing it sends nothing.
    alert->addAction(kit::AlertAction(tr("Отмена"), kit::AlertAction::Style::cancel));
    screen->present(alert, true);
}

void DeviceViewCell::runOpenCommand()
{
    // Read again here, since the cell may have been prepared for reuse while the alert was open.
    MainViewController* screen = m_viewController;
    if (!screen)
        return;
    // The identifier is copied out, so the question does not depend on the device object when it
    // is built.
    const QString uid = m_device ? m_device->uid() : QString();
    ScreenExchange::ask<OpenBarrierAnswer>(this, m_aView, screen,
                                           {.question = [uid] { return std::make_shared<OpenBarrierQuestion>(uid); },
                                            .check = Exchange::Check::validate,
                                            .fallback = tr("Шлагбаум недоступен"),
                                            .acceptedMessage = tr("Шлагбаум получил команду на открытие")});
}
