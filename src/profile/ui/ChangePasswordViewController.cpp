#include "profile/ui/ChangePasswordViewController.h"

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/TextField.h"
#include "profile/SetProfileAnswer.h"
#include "profile/SetProfileQuestion.h"
#include "profile/StorageVisitor.h"
#include "screens/FormStyle.h"
#include "screens/ScreenExchange.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

constexpr int kSideMargin = 24;
constexpr int kTopMargin = 32;
constexpr int kHeadingHeight = 32;
constexpr int kHeadingToFields = 24;
constexpr int kFieldSpacing = 14;
constexpr int kFieldsToButton = kFieldSpacing + 12;

} // namespace

ChangePasswordViewController::ChangePasswordViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_heading(new QLabel(this)),
      m_txtPassword(new kit::TextField(this)),
      m_txtPasswordNew(new kit::TextField(this)),
      m_txtPasswordRepeat(new kit::TextField(this)),
      m_btnChangePassword(new kit::Button(this))
{
    setObjectName(QStringLiteral("ChangePasswordViewController"));
    setTitle(tr("Смена пароля"));
    setBackgroundColor(kit::Colors::white());
    setFocusPolicy(Qt::StrongFocus);

    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setText(tr("Смена пароля"));
    m_heading->setWordWrap(true); // two lines when the text is larger
    QFont headingFont = m_heading->font();
    kit::Fonts::setSize(headingFont, 22);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);

    const struct {
        kit::TextField* field;
        const char* name;
        QString placeholder;
    } fields[] = {
        {m_txtPassword, "txtPassword", tr("Текущий пароль")},
        {m_txtPasswordNew, "txtPasswordNew", tr("Новый пароль")},
        {m_txtPasswordRepeat, "txtPasswordRepeat", tr("Повторите новый пароль")},
    };
    for (const auto& f : fields) {
        f.field->setObjectName(QString::fromLatin1(f.name));
        f.field->setAccessibleName(f.placeholder);
        f.field->setSecureTextEntry(true);
        FormStyle::styleField(f.field);
        f.field->setAttributedPlaceholder(f.placeholder, kit::Colors::lightGray());
    }

    m_btnChangePassword->setObjectName(QStringLiteral("btnChangePassword"));
    m_btnChangePassword->setTitle(tr("Сменить пароль"));
    m_btnChangePassword->setAccessibleName(tr("Сменить пароль"));
    FormStyle::styleButton(m_btnChangePassword);
    m_btnChangePassword->setFocusPolicy(Qt::TabFocus);
    connect(m_btnChangePassword, &QAbstractButton::clicked, this, &ChangePasswordViewController::changePassword);

    m_heading->setMinimumHeight(kit::Fonts::scaled(kHeadingHeight));

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, 0);
    form->setSpacing(0);
    form->addWidget(m_heading);
    form->addSpacing(kHeadingToFields);
    form->addWidget(m_txtPassword);
    form->addSpacing(kFieldSpacing);
    form->addWidget(m_txtPasswordNew);
    form->addSpacing(kFieldSpacing);
    form->addWidget(m_txtPasswordRepeat);
    form->addSpacing(kFieldsToButton);
    form->addWidget(m_btnChangePassword);
    form->addStretch(1);

    setTabOrder(m_txtPassword, m_txtPasswordNew);
    setTabOrder(m_txtPasswordNew, m_txtPasswordRepeat);
    setTabOrder(m_txtPasswordRepeat, m_btnChangePassword);
    kit::TextField::chainReturn({m_txtPassword, m_txtPasswordNew, m_txtPasswordRepeat, m_btnChangePassword});
}

ChangePasswordViewController::~ChangePasswordViewController() = default;

void ChangePasswordViewController::viewDidLoad()
{
    kit::KeyboardAvoidance::endEditingOnTap(this);
    m_txtPassword->setDelegate(this);
    m_txtPasswordNew->setDelegate(this);
    m_txtPasswordRepeat->setDelegate(this);
}

void ChangePasswordViewController::changePassword()
{
    auto sent = std::make_shared<std::weak_ptr<Visitor>>();
    ScreenExchange::ask<SetProfileAnswer>(
        this, m_aView, this,
        {.question =
             [sent, password = m_txtPassword->text(), passwordNew = m_txtPasswordNew->text(),
              passwordRepeat = m_txtPasswordRepeat->text()] {
                 // A record of its own: the passwords never reach the stored visitor.
                 const std::shared_ptr<Visitor> stored = StorageVisitor::shared().visitor();
                 auto visitor = std::make_shared<Visitor>();
                 visitor->setName(stored->name());
                 visitor->setPhone(stored->phone());
                 visitor->setEmail(stored->email());
                 visitor->setCarNumbers(stored->carNumbers());
                 visitor->setBarriers(stored->barriers());
                 visitor->setPassword(password);
                 visitor->setPasswordNew(passwordNew);
                 visitor->setPasswordRepeat(passwordRepeat);
                 *sent = visitor;
                 return std::make_shared<SetProfileQuestion>(visitor, true);
             },
         .check = Exchange::Check::validate,
         .fallback = tr("Ошибка восстановления пароля"),
         .accepted =
             [this](const SetProfileAnswer&) {
                 m_txtPassword->clear();
                 m_txtPasswordNew->clear();
                 m_txtPasswordRepeat->clear();
             }});
    // The request is built and on its way: the question keeps no password while it waits.
    if (const std::shared_ptr<Visitor> visitor = sent->lock()) {
        visitor->setPassword(QString());
        visitor->setPasswordNew(QString());
        visitor->setPasswordRepeat(QString());
    }
}
