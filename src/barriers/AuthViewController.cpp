/*
 * Runs the sign-in screen and leads on to the main screen or the password reset. When the view
 * loads, a stored user identifier skips the form; otherwise the typed login and password go out as
 * a question, and an accepted answer takes the same way to the main screen. Both ways read the
 * user's name from the shared authentication, so the session has to be stored before the push. The
 * text field callbacks record which field is being edited, and the keyboard avoidance reads that
 * record.
 */
#include "barriers/AuthViewController.h"

#include "barriers/AuthorizationAnswer.h"
#include "barriers/AuthorizationQuestion.h"
#include "exchange/StorageAuthentication.h"
#include "kit/DispatchQueue.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TextField.h"
#include "screens/ScreenExchange.h"

#include <QLabel>

namespace {

constexpr int kSideMargin = 24;
constexpr int kFieldHeight = 50;
constexpr int kFieldSpacing = 14;
constexpr int kLogoSize = 96;

// The parts are fractions of 1; on the 0 to 255 scale they are about 47, 127 and 237.
QColor accentColor()
{
    return QColor::fromRgbF(0.18413597f, 0.4987284f, 0.9307379f, 1.0f);
}

void styleField(kit::TextField* field)
{
    // The field's own frame is turned off because the layer below draws the background, border and
    // rounded corners.
    field->setBorderStyle(kit::TextField::BorderStyle::none);
    field->layer()->setBackgroundColor(QColor(246, 247, 250));
    field->layer()->setCornerRadius(10);
    field->layer()->setBorderWidth(1);
    field->layer()->setBorderColor(QColor(209, 213, 221));
    field->setTextMargins(14, 0, 14, 0);
    field->setTextColor(QColor(28, 28, 30));
    QFont f = field->font();
    kit::Fonts::setSize(f, 17);
    field->setFont(f);
}

} // namespace

AuthViewController::AuthViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_logo(new kit::ImageView(QStringLiteral("ic_logo"), this)),
      m_heading(new QLabel(this)),
      m_txtLogin(new kit::TextField(this)),
      m_txtPassword(new kit::TextField(this)),
      m_btnAuth(new kit::Button(this)),
      m_btnResetPassword(new kit::Button(this))
{
    setObjectName(QStringLiteral("AuthViewController"));
    setBackgroundColor(kit::Colors::white());
    // The screen itself holds the keyboard focus when it opens: no field is being edited until the
    // user picks one (Tab moves into the fields).
    setFocusPolicy(Qt::StrongFocus);

    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setText(tr("Kestrova"));
    m_heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = m_heading->font();
    kit::Fonts::setSize(headingFont, 28);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    QPalette headingPalette = m_heading->palette();
    headingPalette.setColor(QPalette::WindowText, QColor(28, 28, 30));
    m_heading->setPalette(headingPalette);

    m_txtLogin->setObjectName(QStringLiteral("txtLogin"));
    m_txtLogin->setKeyboardType(kit::TextField::KeyboardType::emailAddress);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setSecureTextEntry(true);
    styleField(m_txtLogin);
    styleField(m_txtPassword);

    m_btnAuth->setObjectName(QStringLiteral("btnAuth"));
    m_btnAuth->setTitle(tr("Войти"));
    m_btnAuth->setTitleColor(kit::Colors::white());
    m_btnAuth->setBackgroundColor(accentColor());
    m_btnAuth->setCornerRadius(10);
    QFont buttonFont = m_btnAuth->font();
    kit::Fonts::setSize(buttonFont, 17);
    buttonFont.setBold(true);
    m_btnAuth->setFont(buttonFont);
    connect(m_btnAuth, &QAbstractButton::clicked, this, &AuthViewController::auth);

    m_btnResetPassword->setObjectName(QStringLiteral("btnResetPassword"));
    m_btnResetPassword->setTitle(tr("Забыли пароль?"));
    m_btnResetPassword->setTitleColor(accentColor());
    QFont linkFont = m_btnResetPassword->font();
    kit::Fonts::setSize(linkFont, 15);
    m_btnResetPassword->setFont(linkFont);
    connect(m_btnResetPassword, &QAbstractButton::clicked, this, &AuthViewController::openResetPassword);
    kit::TextField::chainReturn({m_txtLogin, m_txtPassword, m_btnAuth});
}

AuthViewController::~AuthViewController() = default;

QWidget* AuthViewController::aView() const
{
    return m_aView.view();
}

void AuthViewController::viewDidLoad()
{
    kit::KeyboardAvoidance::endEditingOnTap(this);
    // The function is asked for the field at the time of need, so it follows the editing from
    // field to field and gives null when none is being edited.
    new kit::KeyboardAvoidance(this, [this] { return m_activeTextField.data(); });

    m_txtLogin->setDelegate(this);
    m_txtPassword->setDelegate(this);

    // A stored user identifier means somebody has already signed in. The move is posted to the
    // main queue instead of made here, so that loading can finish first: goToMainScreen gives up
    // silently if the screen has no navigation stack yet.
    if (!StorageAuthentication::shared().authentication()->userUID().isEmpty()) {
        // The screen may be deleted before the queued block runs; the QPointer is null by then and
        // the block does nothing.
        QPointer<AuthViewController> self(this);
        kit::DispatchQueue::main().async([self] {
            if (self)
                self->goToMainScreen();
        });
    }
}

void AuthViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // Runs at every appearance, so coming back from a pushed screen shows an empty form and not
    // the earlier password.
    m_txtLogin->clear();
    m_txtPassword->clear();
    m_txtLogin->setAttributedPlaceholder(tr("Логин"), kit::Colors::lightGray());
    m_txtPassword->setAttributedPlaceholder(tr("Пароль"), kit::Colors::lightGray());
    // Pairs with viewWillDisappear: the bar is hidden just for this screen and shown again for the
    // one that follows. Dropping either half leaves the stack with the wrong bar.
    if (kit::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void AuthViewController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    if (kit::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void AuthViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    relayout();
}

// The logo and name in the upper part, the fields and the button below the middle, where a
// keyboard would cover them.
void AuthViewController::relayout()
{
    const int w = width();
    const int h = height();
    // Below a width of 48 the margins would make this negative, so it stops at 0.
    const int fieldWidth = qMax(0, w - 2 * kSideMargin);
    int y = qMax(kSideMargin, h * 4 / 10 - 2 * kFieldHeight);
    const int logoTop = qMax(kSideMargin, y - kLogoSize - 72);
    m_logo->setGeometry((w - kLogoSize) / 2, logoTop, kLogoSize, kLogoSize);
    const int headingHeight = kit::Fonts::scaled(36);
    m_heading->setGeometry(kSideMargin, logoTop + kLogoSize + 14, fieldWidth, headingHeight);

    // The fields start at 40% of the height, but at least 20 below the heading. At a height of 400
    // the logo is held at 24, so with a heading of 36 the login field starts at 190 and not at
    // 160.
    y = qMax(logoTop + kLogoSize + 34 + headingHeight, h * 4 / 10);
    m_txtLogin->setGeometry(kSideMargin, y, fieldWidth, kFieldHeight);
    y += kFieldHeight + kFieldSpacing;
    m_txtPassword->setGeometry(kSideMargin, y, fieldWidth, kFieldHeight);
    y += kFieldHeight + 26;
    m_btnAuth->setGeometry(kSideMargin, y, fieldWidth, kFieldHeight);
    y += kFieldHeight + 12;
    m_btnResetPassword->setGeometry(kSideMargin, y, fieldWidth, kit::Fonts::scaled(40));
}

void AuthViewController::backgroundTap()
{
    kit::endEditing(this);
}

void AuthViewController::auth()
{
    // The texts are copied now and captured by value, so the question does not depend on the
    // fields, which viewWillAppear clears.
    const QString login = m_txtLogin->text();
    const QString password = m_txtPassword->text();
    // The connector stores the session of an accepted answer before this screen hears of it.
    ScreenExchange::ask<AuthorizationAnswer>(
        this, m_aView, this,
        {.question = [login, password] { return std::make_shared<AuthorizationQuestion>(login, password); },
         .check = Exchange::Check::validate,
         .fallback = tr("Ошибка авторизации"),
         .accepted = [this](const AuthorizationAnswer&) { goToMainScreen(); }});
}

void AuthViewController::goToMainScreen()
{
    kit::NavigationController* nav = navigationController();
    // Checked before the screen is made, since without a stack nothing would take the new screen
    // over.
    if (!nav)
        return;
    kit::ViewController* main = kit::Storyboard::main().instantiateViewController(QStringLiteral("MainViewController"));
    main->setTitle(StorageAuthentication::shared().authentication()->userName());
    // The push leaves this screen below the main one, so going back returns to this same object.
    nav->pushViewController(main, true);
}

void AuthViewController::openResetPassword()
{
    if (kit::NavigationController* nav = navigationController())
        nav->pushViewController(
            kit::Storyboard::main().instantiateViewController(QStringLiteral("ResetPasswordViewController")), true);
}

void AuthViewController::textFieldDidBeginEditing(kit::TextField* field)
{
    // Kept for the keyboard avoidance set up in viewDidLoad.
    m_activeTextField = field;
}

void AuthViewController::textFieldDidEndEditing(kit::TextField*)
{
    // Clears the record whichever field ended, so the end of the old field has to arrive before
    // the beginning of the new one; the other way round the new field would be forgotten.
    m_activeTextField = nullptr;
}

// Serves both fields, as each has this screen as its delegate. The field gives up the focus before
// the answer true goes back to the caller.
bool AuthViewController::textFieldShouldReturn(kit::TextField* field)
{
    field->resignFirstResponder();
    return true;
}
