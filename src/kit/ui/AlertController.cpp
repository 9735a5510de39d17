#include "kit/ui/AlertController.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/Colors.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/Fonts.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kit {

namespace {
constexpr int kBoxWidth = 270;
constexpr int kPadding = 16;
constexpr int kTopPadding = 20;
constexpr int kButtonHeight = 44;
constexpr int kTitleInset = 6; // room each side of a button's title

// The buttons and the box grow with the text; the box stays inside the window.
int buttonHeight()
{
    return Fonts::scaled(kButtonHeight);
}

// An action button: system blue text, red for destructive; bold for the one that has the focus when
// the alert appears (the one Return presses).
class ActionButton : public QAbstractButton {
public:
    ActionButton(const AlertAction& action, bool preferred, QWidget* parent)
        : QAbstractButton(parent),
          m_style(action.style())
    {
        setText(action.title());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        QFont f = font();
        Fonts::setSize(f, 17);
        f.setBold(preferred);
        setFont(f);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Handled here so that the focused button wins over the alert's own Return key, which
        // picks the default action. Auto-repeat is left out, so holding the key clicks once.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            click();
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (isDown())
            p.fillRect(rect(), QColor(0, 0, 0, 25));
        p.setPen(m_style == AlertAction::Style::destructive ? Colors::systemRed() : Colors::systemBlue());
        p.setFont(font());
        p.drawText(rect().adjusted(kTitleInset, 0, -kTitleInset, 0), Qt::AlignCenter,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 2 * kTitleInset));
    }

private:
    AlertAction::Style m_style;
};

// The box paints its backdrop under its own colour, and its hairlines between message and buttons.
class AlertBox : public View {
public:
    explicit AlertBox(QWidget* parent) : View(parent) { layer()->setPaintedByView(true); }
    QList<QLine> lines;
    QColor backdrop;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter under(this);
            const QRectF bounds = rect();
            if (backdrop.isValid()) {
                under.setRenderHint(QPainter::Antialiasing);
                under.fillPath(layer()->outline(bounds), backdrop);
                under.setRenderHint(QPainter::Antialiasing, false);
            }
            layer()->paintBackground(under, bounds);
            layer()->paintBorder(under, bounds);
        }
        View::paintEvent(event);
        QPainter p(this);
        for (const QLine& l : lines)
            p.fillRect(l.dx() == 0 ? QRectF(l.x1(), l.y1(), 0.5, l.dy()) : QRectF(l.x1(), l.y1(), l.dx(), 0.5),
                       QColor(60, 60, 67, 75));
    }
};
} // namespace

AlertController::AlertController(const QString& title, const QString& message, Style style, QWidget* parent)
    : ViewController(parent),
      m_message(message),
      m_style(style),
      m_box(new AlertBox(this)),
      m_titleLabel(new QLabel(m_box)),
      m_messageLabel(new QLabel(m_box))
{
    setObjectName(QStringLiteral("alert"));
    setBackgroundColor(Colors::clear());
    m_box->setObjectName(QStringLiteral("alertBox"));
    m_box->setBackgroundColor(Colors::alertBackground());
    m_box->layer()->setCornerRadius(14);
    for (QLabel* label : {m_titleLabel, m_messageLabel}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
    }
    m_titleLabel->setObjectName(QStringLiteral("alertTitle"));
    m_messageLabel->setObjectName(QStringLiteral("alertMessage"));
    QFont tf = m_titleLabel->font();
    Fonts::setSize(tf, 17);
    tf.setBold(true);
    m_titleLabel->setFont(tf);
    QFont mf = m_messageLabel->font();
    Fonts::setSize(mf, 13);
    m_messageLabel->setFont(mf);
    setTitle(title);
    connect(this, &ViewController::titleChanged, this, [this] { rebuild(); });
    rebuild();
    FocusChain::addCover(this, [this] {
        const int cancel = actionIndex(AlertAction::Style::cancel);
        if (cancel < 0)
            return false;
        choose(cancel);
        return true;
    });
}

// The first action of the style in the order of adding, or -1; with two cancel actions the later
// one is reached only by its button.
int AlertController::actionIndex(AlertAction::Style style) const
{
    for (int i = 0; i < m_actions.size(); ++i)
        if (m_actions.at(i).style() == style)
            return i;
    return -1;
}

void AlertController::showEvent(QShowEvent* event)
{
    ViewController::showEvent(event);
    Accessibility::announce(this);
}

void AlertController::setMessage(const QString& message)
{
    m_message = message;
    rebuild();
}

void AlertController::addAction(const AlertAction& action)
{
    m_actions.append(action);
    rebuild();
}

QList<QAbstractButton*> AlertController::actionButtons() const
{
    return m_buttons;
}

void AlertController::rebuild()
{
    // An alert with buttons takes the keys; a message box leaves them to the screen below.
    setFocusPolicy(m_actions.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    m_titleLabel->setText(title());
    m_titleLabel->setVisible(!title().isEmpty());
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    setFocusProxy(nullptr);
    qDeleteAll(m_buttons);
    m_buttons.clear();
    QList<int> order;
    for (int i = 0; i < m_actions.size(); ++i)
        order.append(i);
    // The cancel action sits on the left of a pair and at the bottom of a column.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const bool ca = m_actions.at(a).style() == AlertAction::Style::cancel;
        const bool cb = m_actions.at(b).style() == AlertAction::Style::cancel;
        return m_actions.size() == 2 ? (ca && !cb) : (!ca && cb);
    });
    // The default action is the preferred one (else the cancel action): shown bold, and the focus goes
    // to it when the alert gets the focus, so what Return presses is what is marked.
    int preferred = actionIndex(AlertAction::Style::defaultStyle);
    if (preferred < 0)
        preferred = actionIndex(AlertAction::Style::cancel);
    for (int index : order) {
        auto* button = new ActionButton(m_actions.at(index), index == preferred, m_box);
        connect(button, &QAbstractButton::clicked, this, [this, index] { choose(index); });
        button->show();
        m_buttons.append(button);
        if (index == preferred)
            setFocusProxy(button);
    }
    layoutBox();
}

bool AlertController::buttonsSideBySide(int boxWidth) const
{
    // Two buttons share a line while both titles fit in half of it; otherwise they stand one below
    // the other, as they do with more than two (larger text).
    if (m_buttons.size() != 2)
        return false;
    for (const QAbstractButton* button : m_buttons)
        if (button->fontMetrics().horizontalAdvance(button->text()) + 2 * kTitleInset > boxWidth / 2)
            return false;
    return true;
}

QSize AlertController::boxSize() const
{
    // Until the alert is given a size its width() is only Qt's default, so the full box width is
    // used. After that, with no text scaling, an alert 280 wide gets a box of 280 - 32 = 248.
    const int boxWidth = testAttribute(Qt::WA_Resized) ? qMin(Fonts::scaled(kBoxWidth), qMax(0, width() - 2 * kPadding))
                                                       : Fonts::scaled(kBoxWidth);
    const int inner = boxWidth - 2 * kPadding;
    int h = kTopPadding;
    if (!title().isEmpty())
        h += m_titleLabel->heightForWidth(inner);
    if (!m_message.isEmpty()) {
        if (!title().isEmpty())
            h += 4;
        h += m_messageLabel->heightForWidth(inner);
    }
    // With no scaling, a title 20 high and a message 16 high give 20 + 20 + 4 + 16 + 20 = 80; a
    // pair of buttons in one row makes it 124, three stacked ones 212.
    h += kTopPadding;
    const qsizetype n = m_buttons.size();
    if (buttonsSideBySide(boxWidth))
        h += buttonHeight();
    else
        h += static_cast<int>(n) * buttonHeight();
    return QSize(boxWidth, h);
}

void AlertController::layoutBox()
{
    const QSize size = boxSize();
    const int width = qMin(size.width(), qMax(0, this->width() - 2 * kPadding));
    m_box->setGeometry((this->width() - width) / 2, (height() - size.height()) / 2, width, size.height());
    const int inner = width - 2 * kPadding;
    int y = kTopPadding;
    if (!title().isEmpty()) {
        const int h = m_titleLabel->heightForWidth(inner);
        m_titleLabel->setGeometry(kPadding, y, inner, h);
        y += h;
    }
    if (!m_message.isEmpty()) {
        if (!title().isEmpty())
            y += 4;
        const int h = m_messageLabel->heightForWidth(inner);
        m_messageLabel->setGeometry(kPadding, y, inner, h);
        y += h;
    }
    y += kTopPadding;
    auto* box = static_cast<AlertBox*>(m_box);
    box->lines.clear();
    if (buttonsSideBySide(width)) {
        box->lines.append(QLine(0, y, width, y));
        box->lines.append(QLine(width / 2, y, width / 2, y + buttonHeight()));
        m_buttons.at(0)->setGeometry(0, y, width / 2, buttonHeight());
        m_buttons.at(1)->setGeometry(width / 2, y, width - width / 2, buttonHeight());
    } else {
        // In a column the cancel action goes to the bottom (a pair has it first, for the left).
        QList<QAbstractButton*> column = m_buttons;
        if (column.size() == 2 && actionIndex(AlertAction::Style::cancel) >= 0)
            std::swap(column[0], column[1]);
        for (QAbstractButton* button : std::as_const(column)) {
            box->lines.append(QLine(0, y, width, y));
            button->setGeometry(0, y, width, buttonHeight());
            y += buttonHeight();
        }
    }
    m_box->update();
}

void AlertController::setBoxBackdrop(const QColor& color)
{
    static_cast<AlertBox*>(m_box)->backdrop = color;
    m_box->update();
}

void AlertController::choose(int index)
{
    // A second click or key during the dismissal finds m_chosen set and does nothing, so no second
    // handler can run.
    if (m_chosen || index < 0 || index >= m_actions.size())
        return;
    m_chosen = true;
    // Copied, so that the completion does not depend on this alert or its list of actions still
    // existing.
    const AlertAction::Handler handler = m_actions.at(index).handler();
    dismiss(true, [handler] {
        if (handler)
            handler();
    });
}

void AlertController::resizeEvent(QResizeEvent* event)
{
    ViewController::resizeEvent(event);
    layoutBox();
}

void AlertController::keyPressEvent(QKeyEvent* event)
{
    auto find = [this](AlertAction::Style style) { return actionIndex(style); };
    if (event->key() == Qt::Key_Escape) {
        const int cancel = find(AlertAction::Style::cancel);
        if (cancel >= 0)
            choose(cancel);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        int action = find(AlertAction::Style::defaultStyle);
        if (action < 0)
            action = find(AlertAction::Style::cancel);
        if (action >= 0)
            choose(action);
        event->accept();
        return;
    }
    // Nothing typed reaches the screen under the alert.
    event->accept();
}

void AlertController::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // the screen under the alert is out of reach
}

bool AlertController::focusNextPrevChild(bool next)
{
    FocusChain::move(this, next); // focus stays in the alert while it is shown
    // True tells Qt that the move is done, so it does not look for the next widget outside the
    // alert.
    return true;
}

void AlertController::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Black at 51 of 255, or 20 percent, dims what lies below; the box is a child and is painted
    // over it.
    p.fillRect(rect(), QColor(0, 0, 0, 51));
}

} // namespace kit
