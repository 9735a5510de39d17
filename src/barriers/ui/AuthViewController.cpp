/*
 * Builds the sign-in form, sends what its two fields hold, and moves on to the barrier screen once
 * there is a session. Two paths end in goToMainScreen: an accepted answer to auth(), and a user
 * identifier found already stored in viewDidLoad, which needs no request. Both need the session to
 * be in StorageAuthentication first, because the next screen's title is read from there. The
 * fields are emptied each time the screen appears, and the navigation bar is hidden from then
 * until the screen goes away.
 */
#include "barriers/ui/AuthViewController.h"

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
#include "screens/FormStyle.h"
#include "screens/ScreenExchange.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

constexpr int kSideMargin = 24;
constexpr int kFieldSpacing = 14;
constexpr int kFieldsToButton = 26;
constexpr int kButtonToLink = 12;
constexpr int kLinkHeight = 40;
constexpr int kLogoSize = 96;
constexpr int kLogoToHeading = 14;
constexpr int kHeadingHeight = 36;
// Under the heading at least this, and as much more as the design's distance to the fields leaves.
constexpr int kHeadingToFieldsMin = 20;
// The wished distance under the heading at normal text size. The constructor splits it into a
// fixed 20 (kHeadingToFieldsMin) and a yielding 122 - 20 = 102.
constexpr int kHeadingToFields = 122;
// The fields begin at four tenths of the screen's height, where a keyboard would not cover them.
constexpr int kUpperStretch = 4;
constexpr int kLowerStretch = 6;

} // namespace

// The child widgets get this screen as parent, so Qt deletes them with it and the raw pointers
// need no clean-up.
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
    headingPalette.setColor(QPalette::WindowText, kit::Colors::text());
    m_heading->setPalette(headingPalette);

    m_txtLogin->setObjectName(QStringLiteral("txtLogin"));
    m_txtLogin->setKeyboardType(kit::TextField::KeyboardType::emailAddress);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setSecureTextEntry(true);
    FormStyle::styleField(m_txtLogin);
    FormStyle::styleField(m_txtPassword);

    m_btnAuth->setObjectName(QStringLiteral("btnAuth"));
    m_btnAuth->setTitle(tr("Войти"));
    FormStyle::styleButton(m_btnAuth);
    connect(m_btnAuth, &QAbstractButton::clicked, this, &AuthViewController::auth);

    m_btnResetPassword->setObjectName(QStringLiteral("btnResetPassword"));
    m_btnResetPassword->setTitle(tr("Забыли пароль?"));
    m_btnResetPassword->setTitleColor(kit::Colors::brandBlue());
    QFont linkFont = m_btnResetPassword->font();
    kit::Fonts::setSize(linkFont, 15);
    m_btnResetPassword->setFont(linkFont);
    connect(m_btnResetPassword, &QAbstractButton::clicked, this, &AuthViewController::openResetPassword);

    // A minimum and not a fixed height: the link may still grow when its text needs more room.
    m_btnResetPassword->setMinimumHeight(kit::Fonts::scaled(kLinkHeight));
    m_logo->setFixedSize(kLogoSize, kLogoSize);
    m_heading->setMinimumHeight(kit::Fonts::scaled(kHeadingHeight));

    // The logo and name in the upper part, the fields and the buttons below it.
    auto* upper = new QVBoxLayout;
    upper->setSpacing(0);
    upper->addSpacing(kSideMargin);
    // Takes the spare height of the upper part, so the logo and the heading rest against its lower
    // edge, at a set distance from the fields.
    upper->addStretch(1);
    upper->addWidget(m_logo, 0, Qt::AlignHCenter);
    upper->addSpacing(kLogoToHeading);
    upper->addWidget(m_heading);
    upper->addSpacing(kHeadingToFieldsMin);
    // A heading grown with the text takes its growth from the room under it, so the logo stays.
    const int headingGrowth = kit::Fonts::scaled(kHeadingHeight) - kHeadingHeight;
    // At normal text size the growth is 0 and the spacer asks for 102. If the scaled heading
    // height is 54, the growth is 18 and 84 remain. A growth above 102 is held at 0, which leaves
    // just the fixed 20. The Preferred policy lets the spacer shrink on a low screen, where
    // addSpacing would not give way.
    upper->addSpacerItem(new QSpacerItem(0, qMax(0, kHeadingToFields - kHeadingToFieldsMin - headingGrowth),
                                         QSizePolicy::Minimum, QSizePolicy::Preferred));

    auto* lower = new QVBoxLayout;
    lower->setSpacing(0);
    lower->addWidget(m_txtLogin);
    lower->addSpacing(kFieldSpacing);
    lower->addWidget(m_txtPassword);
    lower->addSpacing(kFieldsToButton);
    lower->addWidget(m_btnAuth);
    lower->addSpacing(kButtonToLink);
    lower->addWidget(m_btnResetPassword);
    // Spare height collects under the link, so the login field stays at the top of the lower part.
    lower->addStretch(1);

    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    screen->setSpacing(0);
    // The stretch factors share out the height: on a screen 1000 high the fields begin at 400, as
    // long as both parts fit into their shares.
    screen->addLayout(upper, kUpperStretch);
    screen->addLayout(lower, kLowerStretch);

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
    avoidKeyboard(this);

    m_txtLogin->setDelegate(this);
    m_txtPassword->setDelegate(this);

    // A user who is still signed in skips the form. The push waits for the main queue because this
    // screen is still loading here. By the time the block runs the screen may be gone, and the
    // QPointer is then null.
    if (!StorageAuthentication::shared().authentication()->userUID().isEmpty()) {
        QPointer<AuthViewController> self(this);
        kit::DispatchQueue::main().async([self] {
            if (self)
                self->goToMainScreen();
        });
    }
}

// Clearing here, not just at loading, matters after a sign-out: MainViewController pops back to
// this same object, and the earlier login and password must not still stand in the fields.
void AuthViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    m_txtLogin->clear();
    m_txtPassword->clear();
    m_txtLogin->setAttributedPlaceholder(tr("Логин"), kit::Colors::lightGray());
    m_txtPassword->setAttributedPlaceholder(tr("Пароль"), kit::Colors::lightGray());
    if (kit::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

// The bar comes back for the screen that follows; MainViewController, for one, keeps its menu
// button there.
void AuthViewController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    if (kit::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void AuthViewController::backgroundTap()
{
    kit::endEditing(this);
}

void AuthViewController::auth()
{
    // Both texts are copied before the request, and the question is built from the copies, so
    // later typing or the clearing in viewWillAppear does not change what is sent.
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
    // Outside a navigation stack there is nowhere to go, so the call ends without creating a
    // screen.
    kit::NavigationController* nav = navigationController();
    if (!nav)
        return;
    kit::ViewController* main = kit::Storyboard::main().instantiateViewController(QStringLiteral("MainViewController"));
    // The title is in place before the push begins; the new screen sets it again from the same
    // storage when it loads.
    main->setTitle(StorageAuthentication::shared().authentication()->userName());
    nav->pushViewController(main, true);
}

void AuthViewController::openResetPassword()
{
    if (kit::NavigationController* nav = navigationController())
        nav->pushViewController(
            kit::Storyboard::main().instantiateViewController(QStringLiteral("ResetPasswordViewController")), true);
}
