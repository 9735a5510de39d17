/*
 * Lays out a one-field form low on the screen and sends the typed login as a password reset
 * question. The field reports the start and end of editing to this controller, which moves the
 * whole view up and back by the same distance. The heading is watched through an event filter, so
 * its font is fitted again whenever the layout resizes it. The request goes through ScreenExchange
 * with the overlay slot, and the field is cleared once the exchange has finished.
 */
#include "profile/ui/ResetPasswordViewController.h"

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewShift.h"
#include "profile/ResetPasswordAnswer.h"
#include "profile/ResetPasswordQuestion.h"
#include "screens/FormStyle.h"
#include "screens/ScreenExchange.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

namespace {

// Layout distances in points. Only the heading's height grows with the text size; the others are
// used as they are.
constexpr int kSideMargin = 24;
constexpr int kTopMargin = 24;
constexpr int kIconSize = 72;
constexpr int kIconToHeading = 16;
constexpr int kHeadingHeight = 32;
// The icon's top stands this far above the field's, the heading in between.
constexpr int kIconToField = 260;
constexpr int kFieldToButton = 20;
// The field low on the screen, where a keyboard would cover it: this far above the bottom edge.
constexpr int kButtonToBottom = 130;

} // namespace

ResetPasswordViewController::ResetPasswordViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_icon(new kit::ImageView(QStringLiteral("ic_lock_reset"), this)),
      m_heading(new QLabel(this)),
      m_txtLogin(new kit::TextField(this)),
      m_btnResetPassword(new kit::Button(this)),
      m_shift(new kit::ViewShift(this, QStringLiteral("animateTextField")))
{
    setObjectName(QStringLiteral("ResetPasswordViewController"));
    setTitle(tr("Сброс пароля"));
    setBackgroundColor(kit::Colors::white());
    setFocusPolicy(Qt::StrongFocus);

    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    m_icon->setTintColor(kit::Colors::brandBlue());
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setText(tr("Восстановление пароля"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true); // two lines when the text is larger
    QFont headingFont = m_heading->font();
    kit::Fonts::setSize(headingFont, 22);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    // A minimum and not a fixed height, so a heading wrapped onto a second line can take more
    // room.
    m_heading->setMinimumHeight(kit::Fonts::scaled(kHeadingHeight));
    // A heading word wider than the screen (large text) makes the heading's font smaller.
    m_heading->installEventFilter(this);

    m_txtLogin->setObjectName(QStringLiteral("txtLogin"));
    m_txtLogin->setAccessibleName(tr("Логин"));
    m_txtLogin->setKeyboardType(kit::TextField::KeyboardType::emailAddress);
    FormStyle::styleField(m_txtLogin);

    m_btnResetPassword->setObjectName(QStringLiteral("btnResetPassword"));
    m_btnResetPassword->setTitle(tr("Восстановить пароль"));
    m_btnResetPassword->setAccessibleName(tr("Восстановить пароль"));
    FormStyle::styleButton(m_btnResetPassword);
    m_btnResetPassword->setFocusPolicy(Qt::TabFocus);
    connect(m_btnResetPassword, &QAbstractButton::clicked, this, &ResetPasswordViewController::resetPassword);

    // A heading grown with the text takes its growth from the room under it, so the field stays.
    const int headingGrowth = kit::Fonts::scaled(kHeadingHeight) - kHeadingHeight;
    // What is left between heading and field at normal text size: 260 - 72 - 16 - 32 = 140. A
    // heading scaled from 32 to 40 has grown by 8, so the spacer below becomes 132; growth beyond
    // 140 leaves it at 0 instead of negative.
    const int headingToField = kIconToField - kIconSize - kIconToHeading - kHeadingHeight;
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, 0);
    form->setSpacing(0);
    // Takes the spare height above the icon, which pushes the form towards the bottom edge.
    form->addStretch(1);
    form->addWidget(m_icon, 0, Qt::AlignHCenter);
    form->addSpacing(kIconToHeading);
    form->addWidget(m_heading);
    // The Preferred vertical policy lets this spacer shrink on a short screen, where a spacing
    // from addSpacing would keep its full size. The spacer under the button works the same way.
    form->addSpacerItem(
        new QSpacerItem(0, qMax(0, headingToField - headingGrowth), QSizePolicy::Minimum, QSizePolicy::Preferred));
    form->addWidget(m_txtLogin);
    form->addSpacing(kFieldToButton);
    form->addWidget(m_btnResetPassword);
    form->addSpacerItem(new QSpacerItem(0, kButtonToBottom, QSizePolicy::Minimum, QSizePolicy::Preferred));

    // Tab and Return are set up separately: setTabOrder covers the Tab key, setNextControl names
    // the control that follows the field.
    setTabOrder(m_txtLogin, m_btnResetPassword);
    m_txtLogin->setNextControl(m_btnResetPassword);
}

ResetPasswordViewController::~ResetPasswordViewController() = default;

void ResetPasswordViewController::viewDidLoad()
{
    kit::KeyboardAvoidance::endEditingOnTap(this);
    // Without the delegate the editing callbacks below would not arrive and the view would not
    // move.
    m_txtLogin->setDelegate(this);
}

void ResetPasswordViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // The placeholder is set again on each appearance, not once at load.
    m_txtLogin->setAttributedPlaceholder(tr("Логин"), kit::Colors::lightGray());
    // The screen may be shown outside a navigation controller, so the pointer is tested here and
    // on disappearing.
    if (kit::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void ResetPasswordViewController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    // The bar is left visible for whatever screen comes next.
    if (kit::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

bool ResetPasswordViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Fitting on Resize uses the width the layout has just given. The event is not consumed: it
    // goes on to the base like any other, so the label still handles it.
    if (watched == m_heading && event->type() == QEvent::Resize)
        kit::Fonts::shrinkToFit(m_heading);
    return kit::ViewController::eventFilter(watched, event);
}

void ResetPasswordViewController::textFieldDidBeginEditing(kit::TextField* field)
{
    // The base records the field as active. The move is relative, so each start of editing needs
    // exactly one matching end: -250 and then +250 add up to 0, and an unmatched call would leave
    // the view displaced.
    EditingFieldDelegate::textFieldDidBeginEditing(field);
    m_shift->by(-kEditingShift);
}

void ResetPasswordViewController::textFieldDidEndEditing(kit::TextField* field)
{
    EditingFieldDelegate::textFieldDidEndEditing(field);
    // The opposite of the step taken when editing began; both use kEditingShift so that they
    // cancel out.
    m_shift->by(kEditingShift);
}

// The login is copied into the question's lambda at the moment of the press. Editing the field
// while the request runs, or clearing it in the finished step, cannot change what is asked.
void ResetPasswordViewController::resetPassword()
{
    ScreenExchange::ask<ResetPasswordAnswer>(
        this, m_aView, this,
        {.question = [email = m_txtLogin->text()] { return std::make_shared<ResetPasswordQuestion>(email); },
         .check = Exchange::Check::validate,
         .fallback = tr("Ошибка восстановления пароля"),
         .acceptedMessage = tr("Поздравляем! Пароль успешно сброшен. На вашу электронную почту отправлен новый пароль"),
         .finished = [this] { m_txtLogin->clear(); }});
}
