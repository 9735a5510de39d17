/*
 * Shows one device as a card and sends its open command. configure() binds a device, a screen and
 * a layout to the cell, sets the texts and colours, and then fits the button and the fonts; a cell
 * that went through prepareForReuse needs it again. A click leads to openBarrier, which asks for
 * confirmation on the screen, and the confirming action calls runOpenCommand. Both steps need the
 * screen pointer and do nothing without it. Later size changes refit the button in resizeEvent and
 * the labels in eventFilter.
 */
#include "barriers/ui/DeviceViewCell.h"

#include "barriers/Device.h"
#include "barriers/OpenBarrierAnswer.h"
#include "barriers/OpenBarrierQuestion.h"
#include "barriers/ui/MainViewController.h"
#include "kit/Graphemes.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Images.h"
#include "kit/ui/Label.h"
#include "screens/ScreenExchange.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

#include <optional>

// MainViewController registers and dequeues the cells under this name, so both calls must use this
// constant.
const QString DeviceViewCell::reuseIdentifier = QStringLiteral("DeviceViewCell");

namespace {

constexpr int kPadding = 12;
constexpr int kIconTop = kPadding + 4;
constexpr int kWideIconSize = 112;
constexpr int kGridIconSize = 76;
constexpr int kIconToName = 10;
constexpr int kNameToAddress = 4;
constexpr int kTextToButton = 8;
constexpr int kButtonHeight = 40;
// The open button's side margin when its title is wider than the padded card.
constexpr int kNarrowButtonSide = 4;
constexpr int kNameLines = 2;

// The address takes the room the name leaves between the icon and the button, whatever its text
// asks for; what does not fit there ends in "…".
class AddressRoom : public QWidget {
public:
    explicit AddressRoom(QWidget* parent) : QWidget(parent)
    {
        // With the vertical hint ignored, a long address cannot push the button down or ask for a
        // higher card.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The base class would pass on the height-for-width of the inner layout, and a wrapped address
    // would then have a say in the card's height.
    bool hasHeightForWidth() const override { return false; }
};

// The first `count` user-perceived characters of text followed by "...", or none when it has no more
// than `count`.
std::optional<QString> cutAfter(const QString& text, int count)
{
    // Counting graphemes keeps an emoji or a letter with a combining mark whole: each is one
    // character here, even when it takes several QChars.
    if (kit::Graphemes::count(text) <= count)
        return std::nullopt;
    return kit::Graphemes::prefix(text, count) + QStringLiteral("...");
}

} // namespace

DeviceViewCell::DeviceViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_icon(new kit::ImageView(this)),
      m_name(new kit::Label(this)),
      m_addressRoom(new AddressRoom(this)),
      m_address(new kit::Label(m_addressRoom)),
      m_btnOpen(new kit::Button(this)),
      m_buttonRow(new QHBoxLayout)
{
    setObjectName(reuseIdentifier);
    // paintEvent draws the background and the border itself, because they cover cardRect() and not
    // the whole cell.
    layer()->setPaintedByView(true);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    m_name->setObjectName(QStringLiteral("name"));
    m_address->setObjectName(QStringLiteral("address"));
    for (kit::Label* label : {m_name, m_address}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Taps on the texts go through to the cell beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QFont nameFont = m_name->font();
    kit::Fonts::setSize(nameFont, 16);
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, kit::Colors::text());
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
    m_btnOpen->setMinimumHeight(kit::Fonts::scaled(kButtonHeight));

    // Icon on top, then name and address centred, the open button along the bottom of the card.
    m_name->setNumberOfLines(kNameLines);
    // The address has no line count of its own; the height of m_addressRoom is its limit.
    m_address->setNumberOfLines(0);
    // eventFilter refits the font of these two labels whenever one of them is resized.
    m_name->installEventFilter(this);
    m_address->installEventFilter(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(kPadding, 0, kPadding, 0);
    nameRow->addWidget(m_name);
    auto* address = new QVBoxLayout(m_addressRoom);
    address->setContentsMargins(kPadding, 0, kPadding, 0);
    address->addWidget(m_address);
    address->addStretch(1);

    // Kept as a member because fitButton changes its margins later. It is made without a parent
    // and belongs to the card's layout once added there.
    m_buttonRow->setContentsMargins(kPadding, 0, kPadding, 0);
    m_buttonRow->addWidget(m_btnOpen);

    auto* card = new QVBoxLayout(this);
    // The bottom margin is 10 + 12 = 22: the strip of the cell that stays unpainted, then the
    // padding inside the painted card.
    card->setContentsMargins(0, kIconTop, 0, kCardGap + kPadding);
    card->setSpacing(0);
    card->addWidget(m_icon, 0, Qt::AlignHCenter);
    card->addSpacing(kIconToName);
    card->addLayout(nameRow);
    card->addSpacing(kNameToAddress);
    // The one widget in the card with a stretch factor, so it takes the height the others leave
    // and keeps the button at the bottom.
    card->addWidget(m_addressRoom, 1);
    card->addSpacing(kTextToButton);
    card->addLayout(m_buttonRow);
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
    // One wide column has room for the whole name, so the cut is for the grid alone.
    if (isViewWithCatalog)
        return name;
    // The grid shows names of 19 characters or more as 18 characters and "...".
    if (const auto cut = cutAfter(name, 18))
        return *cut;
    return name;
}

QString DeviceViewCell::addressText(const QString& address)
{
    if (address.isEmpty())
        return tr("Адрес не задан");
    // The same limit holds in both layouts: 100 characters stay whole, 101 become the first 100
    // and "...".
    if (const auto cut = cutAfter(address, 100))
        return *cut;
    return address;
}

void DeviceViewCell::configure(const std::shared_ptr<Device>& device, MainViewController* screen,
                               bool isViewWithCatalog)
{
    m_wide = isViewWithCatalog;
    const int iconSize = m_wide ? kWideIconSize : kGridIconSize;
    m_icon->setFixedSize(iconSize, iconSize);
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
    // Both branches set the same four properties. A reused cell still wears the look of its last
    // device, so a property set in one branch alone would carry over to the next card.
    if (active) {
        m_btnOpen->setTitleColor(kit::Colors::white());
        m_btnOpen->setBackgroundColor(kit::Colors::systemGreen());
        m_btnOpen->setBackgroundImage(QStringLiteral("bg_btn_open_active"));
        card->setBackgroundColor(kit::Colors::white());
    } else {
        m_btnOpen->setTitleColor(kit::Colors::lightGray());
        m_btnOpen->setBackgroundColor(kit::Colors::darkGray());
        m_btnOpen->setBackgroundImage(QStringLiteral("bg_btn_open_inactive"));
        card->setBackgroundColor(kit::Colors::inactiveCard());
    }

    // A cut name or address shows whole in its tool tip; the card reads whole.
    const QString name = device ? device->name() : QString();
    const QString address = device ? device->address() : QString();
    const QString wholeName = name.isEmpty() ? tr("Имя не указано") : name;
    const QString wholeAddress = address.isEmpty() ? tr("Адрес не задан") : address;
    m_name->setText(nameText(name, isViewWithCatalog));
    m_name->setFullText(wholeName);
    m_address->setText(addressText(address));
    m_address->setFullText(wholeAddress);
    setAccessibleName(wholeName);
    setAccessibleDescription(wholeAddress + QStringLiteral(", ") + (active ? tr("активен") : tr("неактивен")));
    m_btnOpen->setAccessibleDescription(wholeName);
    // The order matters. fitButton may change the row's margins, the card's layout then gives
    // m_addressRoom its size, and the layout inside that room places the address. Only after this
    // do the labels have the widths that shrinkToFit has to work with.
    fitButton();
    layout()->activate();
    m_addressRoom->layout()->activate();
    kit::Fonts::shrinkToFit(m_name);
    kit::Fonts::shrinkToFit(m_address);
    // The layer's colours are drawn in paintEvent, so the card needs a repaint even when its size
    // has not changed.
    update();
}

// Lets go of the device and the screen but leaves texts and colours for the next configure().
// Until then openBarrier returns at once, since there is no screen.
void DeviceViewCell::prepareForReuse()
{
    m_device.reset();
    m_viewController = nullptr;
}

QRect DeviceViewCell::cardRect() const
{
    // A cell 200 high gives a card of 190. A cell lower than the gap gives height 0, not a
    // negative one.
    return QRect(0, 0, width(), qMax(0, height() - kCardGap));
}

void DeviceViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    fitButton();
}

// A title wider than the padded card (larger text in the grid) takes the card's whole width.
void DeviceViewCell::fitButton()
{
    // In a card 170 wide the padded width is 170 - 24 = 146. A title of 120 with insets of 10 and
    // 10 needs 140 and keeps the side margin of 12. A title of 140 needs 160, so the margin drops
    // to 4 and the button gets 162.
    const int inner = qMax(0, width() - 2 * kPadding);
    const QMargins insets = m_btnOpen->contentInsets();
    const bool wide =
        m_btnOpen->fontMetrics().horizontalAdvance(m_btnOpen->title()) + insets.left() + insets.right() > inner;
    const int side = wide ? kNarrowButtonSide : kPadding;
    // Left and right are always written with the same value, here and in the constructor, so
    // comparing one side is enough.
    if (m_buttonRow->contentsMargins().left() != side)
        m_buttonRow->setContentsMargins(side, 0, side, 0);
}

// A word wider than the card (larger text) makes the font smaller rather than break inside; the
// labels' width is the card's, so this follows their size.
bool DeviceViewCell::eventFilter(QObject* watched, QEvent* event)
{
    // The cast holds because the test admits just the two labels. The event is not used up here;
    // the base class decides what becomes of it.
    if ((watched == m_name || watched == m_address) && event->type() == QEvent::Resize)
        kit::Fonts::shrinkToFit(static_cast<QLabel*>(watched));
    return kit::CollectionViewCell::eventFilter(watched, event);
}

void DeviceViewCell::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    layer()->paintBackground(painter, card);
    // The inset is half of the 0.5 border width set in configure(), so a line centred on this
    // rectangle stays inside the card. The two numbers must change together.
    layer()->paintBorder(painter, card.adjusted(0.25, 0.25, -0.25, -0.25));
    kit::CollectionViewCell::paintEvent(event);
}

void DeviceViewCell::openBarrier()
{
    MainViewController* screen = m_viewController;
    if (!screen)
        return;
    const QString name = m_device ? m_device->name() : tr("Без названия");
    auto* alert = new kit::AlertController(tr("Открыть доступ для <") + name + u'>', QString());
    // The confirmation waits for the user, and the cell may be destroyed in the meantime; the
    // action then finds a null pointer and does nothing.
    QPointer<DeviceViewCell> self(this);
    alert->addAction(kit::AlertAction(tr("Открыть"), kit::AlertAction::Style::defaultStyle, [self] {
        if (self)
            self->runOpenCommand();
    }));
    alert->addAction(kit::AlertAction(tr("Отмена"), kit::AlertAction::Style::cancel));
    screen->present(alert, true);
}

void DeviceViewCell::runOpenCommand()
{
    // Read again and not handed over from openBarrier, because the screen may have gone, or the
    // cell been prepared for reuse, while the confirmation was open.
    MainViewController* screen = m_viewController;
    if (!screen)
        return;
    // The identifier is copied into the question's lambda, so the request does not depend on what
    // the cell holds afterwards.
    const QString uid = m_device ? m_device->uid() : QString();
    ScreenExchange::ask<OpenBarrierAnswer>(this, m_aView, screen,
                                           {.question = [uid] { return std::make_shared<OpenBarrierQuestion>(uid); },
                                            .check = Exchange::Check::validate,
                                            .fallback = tr("Шлагбаум недоступен"),
                                            .acceptedMessage = tr("Шлагбаум получил команду на открытие")});
}
