/*
 * Shows a form with one login field and a button that requests a password reset for the text
 * entered. The constructor builds and styles the children, viewDidLoad() attaches the field's
 * delegate, and relayout() places everything by hand on each resize. While the field is edited the
 * whole screen is moved up, and it comes back when editing ends. Both moves go through
 * animateTextField(), so they share one target and one running animation.
 */
#include "profile/ResetPasswordViewController.h"

#include "kit/ui/Animations.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "profile/PasswordForm.h"
#include "profile/ResetPasswordAnswer.h"
#include "profile/ResetPasswordQuestion.h"
#include "screens/ScreenExchange.h"

#include <QLabel>
#include <QVariantAnimation>

namespace {
constexpr int kIconSize = 72;
}

ResetPasswordViewController::ResetPasswordViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_icon(new kit::ImageView(QStringLiteral("ic_lock_reset"), this)),
      m_heading(new QLabel(this)),
      m_txtLogin(new kit::TextField(this)),
      m_btnResetPassword(new kit::Button(this))
{
    setObjectName(QStringLiteral("ResetPasswordViewController"));
    setTitle(tr("Сброс пароля"));
    setBackgroundColor(kit::Colors::white());
    setFocusPolicy(Qt::StrongFocus);

    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    m_icon->setTintColor(PasswordForm::accentColor());
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setText(tr("Восстановление пароля"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true); // two lines when the text is larger
    QFont headingFont = m_heading->font();
    kit::Fonts::setSize(headingFont, 22);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);

    m_txtLogin->setObjectName(QStringLiteral("txtLogin"));
    m_txtLogin->setAccessibleName(tr("Логин"));
    m_txtLogin->setKeyboardType(kit::TextField::KeyboardType::emailAddress);
    PasswordForm::styleField(m_txtLogin);

    m_btnResetPassword->setObjectName(QStringLiteral("btnResetPassword"));
    m_btnResetPassword->setTitle(tr("Восстановить пароль"));
    m_btnResetPassword->setAccessibleName(tr("Восстановить пароль"));
    PasswordForm::styleButton(m_btnResetPassword);
    connect(m_btnResetPassword, &QAbstractButton::clicked, this, &ResetPasswordViewController::resetPassword);

    setTabOrder(m_txtLogin, m_btnResetPassword);
    m_txtLogin->setNextControl(m_btnResetPassword);
}

ResetPasswordViewController::~ResetPasswordViewController() = default;

void ResetPasswordViewController::viewDidLoad()
{
    kit::KeyboardAvoidance::endEditingOnTap(this);
    m_txtLogin->setDelegate(this);
}

void ResetPasswordViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    m_txtLogin->setAttributedPlaceholder(tr("Логин"), kit::Colors::lightGray());
    // The screen may stand outside a navigation controller, and then there is no bar to show.
    if (kit::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void ResetPasswordViewController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    if (kit::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void ResetPasswordViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    relayout();
}

// The field low on the screen, where a keyboard would cover it.
void ResetPasswordViewController::relayout()
{
    const int w = qMax(0, width() - 2 * PasswordForm::kSideMargin);
    const int h = height();
    // The field's top sits 150 plus two field heights above the bottom edge, but never above y
    // 200, which leaves room for the icon and heading on a short screen.
    const int fieldTop = qMax(200, h - 2 * PasswordForm::kFieldHeight - 150);
    // With the field at 200, 200 - 260 is negative, so the icon stops at 24 and its last row is
    // 95; the heading then starts at 111.
    m_icon->setGeometry((width() - kIconSize) / 2, qMax(24, fieldTop - 260), kIconSize, kIconSize);
    // A heading word wider than the screen (large text) makes the heading's font smaller; the
    // button's title goes onto two lines.
    m_heading->setGeometry(PasswordForm::kSideMargin, m_icon->geometry().bottom() + 16, w, m_heading->height());
    // shrinkToFit() gets only the label, so the label's width must already be set; the height set
    // with it is provisional.
    kit::Fonts::shrinkToFit(m_heading);
    // Measured after the font has its final size, since the wrapped height depends on it; a single
    // line still gets at least the scaled 32.
    m_heading->setGeometry(PasswordForm::kSideMargin, m_icon->geometry().bottom() + 16, w,
                           std::max(kit::Fonts::scaled(32), m_heading->heightForWidth(w)));
    m_txtLogin->setGeometry(PasswordForm::kSideMargin, fieldTop, w, PasswordForm::kFieldHeight);
    m_btnResetPassword->setGeometry(PasswordForm::kSideMargin, fieldTop + PasswordForm::kFieldHeight + 20, w,
                                    std::max(PasswordForm::kFieldHeight, m_btnResetPassword->heightForTitle(w)));
}

void ResetPasswordViewController::textFieldDidBeginEditing(kit::TextField*)
{
    // The two shifts are equal and opposite, so each beginning needs its matching end, or the
    // screen stays displaced.
    animateTextField(-kEditingShift);
}

void ResetPasswordViewController::textFieldDidEndEditing(kit::TextField*)
{
    animateTextField(kEditingShift);
}

bool ResetPasswordViewController::textFieldShouldReturn(kit::TextField* field)
{
    // Return only gives up the field's focus; the request is sent by the button.
    field->resignFirstResponder();
    return true;
}

void ResetPasswordViewController::animateTextField(int dy)
{
    // From the current state: a running shift is taken over, its target moved on by dy.
    if (!m_shift)
        m_shiftTarget = y();
    // m_shift turns null once a finished animation is deleted, so a shift from rest starts at the
    // real position, while one in progress keeps its old target. From y 0, a begin followed
    // quickly by an end aims at -kEditingShift and then at 0 again, wherever the screen has got
    // to.
    m_shiftTarget += dy;
    // The old animation must stop before the new one starts, or both would move the screen.
    if (m_shift)
        m_shift->stop();
    const int duration = kit::Animations::milliseconds(0.3);
    if (duration <= 0) {
        move(x(), m_shiftTarget);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("animateTextField"));
    animation->setStartValue(y());
    animation->setEndValue(m_shiftTarget);
    animation->setDuration(duration);
    // The screen is both the animation's parent and the connection's context, so no step can run
    // after it is gone.
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { move(x(), value.toInt()); });
    m_shift = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ResetPasswordViewController::resetPassword()
{
    // The login is copied when the button is clicked, so later typing does not alter the request.
    // An empty one fails the check in ResetPasswordQuestion::validate().
    ScreenExchange::ask<ResetPasswordAnswer>(
        this, m_aView, this,
        {.question = [email = m_txtLogin->text()] { return std::make_shared<ResetPasswordQuestion>(email); },
         .check = Exchange::Check::validate,
         .fallback = tr("Ошибка восстановления пароля"),
         .acceptedMessage = tr("Поздравляем! Пароль успешно сброшен. На вашу электронную почту отправлен новый пароль"),
         .finished = [this] { m_txtLogin->clear(); }});
}
