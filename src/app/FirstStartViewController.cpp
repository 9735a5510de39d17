/*
 * Builds the screen that tells why there is no usable configuration and lets the user pick a file.
 * A click on the button asks the current chooser for a path and hands it to Configuration to
 * install. A failure puts its message into the red label and leaves the screen ready for another
 * try; a success ends in the configured signal. The chooser is one replaceable function shared by
 * the instances of this screen, so the same steps can run without a dialog.
 */
#include "app/FirstStartViewController.h"

#include "exchange/Configuration.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The default chooser. getOpenFileName blocks until the dialog closes and returns an empty string
// on cancel, which chooseConfiguration takes as no choice.
QString dialogChoice(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, FirstStartViewController::tr("Файл конфигурации"), QDir::homePath(),
                                        FirstStartViewController::tr("Конфигурация (*.json);;Все файлы (*)"));
}

// The function-local static is made on first use, so it depends on no initialisation order between
// source files. It is returned by reference so that setFileChooser can replace it.
FirstStartViewController::FileChooser& chooser()
{
    static FirstStartViewController::FileChooser current = dialogChoice;
    return current;
}

QLabel* textLabel(const QString& text, int size, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    kit::Fonts::setSize(font, size);
    label->setFont(font);
    return label;
}

} // namespace

FirstStartViewController::FirstStartViewController(const QString& problem, QWidget* parent)
    : kit::ViewController(parent),
      m_lblHeading(textLabel(tr("Нет настроек подключения к службе"), 22, this)),
      m_lblProblem(textLabel(problem, 15, this)),
      m_lblExplanation(nullptr),
      m_btnChoose(new kit::Button(tr("Выбрать файл…"), this))
{
    setObjectName(QStringLiteral("FirstStartViewController"));
    setTitle(tr("Настройка подключения"));
    setBackgroundColor(kit::Colors::white());

    QLabel* heading = m_lblHeading;
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    m_lblProblem->setObjectName(QStringLiteral("lblProblem"));
    // WindowText is the role QLabel draws its text with.
    QPalette red = m_lblProblem->palette();
    red.setColor(QPalette::WindowText, kit::Colors::systemRed());
    m_lblProblem->setPalette(red);

    QLabel* explanation = textLabel(
        tr("Программе нужен файл конфигурации: адрес службы, её открытый ключ и, если служба пользуется своим "
           "центром сертификации, его сертификат. Такой файл выдаёт администратор службы "
           "(его пишет kestrova-service --client-config).\n\nВыбранный файл будет проверен и сохранён в %1, "
           "читаемый только вами; дальше программа откроет вход.")
            .arg(Configuration::userFile()),
        15, this);
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    // fitTexts goes through this pointer, so it has to be set before the first resize event
    // arrives.
    m_lblExplanation = explanation;

    m_btnChoose->setObjectName(QStringLiteral("btnChooseConfiguration"));
    m_btnChoose->setAccessibleName(tr("Выбрать файл конфигурации"));
    m_btnChoose->setTitleColor(kit::Colors::white());
    m_btnChoose->setBackgroundColor(kit::Colors::systemBlue());
    m_btnChoose->setCornerRadius(10);
    m_btnChoose->setFocusPolicy(Qt::StrongFocus);
    m_btnChoose->setMinimumHeight(kit::Fonts::grown(50, 20));
    QFont buttonFont = m_btnChoose->font();
    kit::Fonts::setSize(buttonFont, 17);
    buttonFont.setBold(true);
    m_btnChoose->setFont(buttonFont);
    connect(m_btnChoose, &QAbstractButton::clicked, this, &FirstStartViewController::chooseConfiguration);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 48, 24, 32);
    layout->setSpacing(16);
    layout->addWidget(heading);
    layout->addWidget(m_lblProblem);
    layout->addWidget(explanation);
    layout->addSpacing(8);
    layout->addWidget(m_btnChoose);
    layout->addStretch(1);
}

void FirstStartViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    fitTexts();
}

// A path is one long word: at a large text size the labels that hold one take a smaller font
// (never below the design's).
void FirstStartViewController::fitTexts()
{
    for (QLabel* label : {m_lblHeading, m_lblProblem, m_lblExplanation})
        kit::Fonts::shrinkToFit(label);
}

// An empty function brings the dialog back, so chooser() always has something to call; calling an
// empty std::function would throw. The change also holds for screens that already exist.
void FirstStartViewController::setFileChooser(FileChooser chooser_)
{
    chooser() = chooser_ ? std::move(chooser_) : FileChooser(dialogChoice);
}

void FirstStartViewController::chooseConfiguration()
{
    const QString path = chooser()(this);
    // A cancelled choice keeps the message on the screen and emits nothing.
    if (path.isEmpty())
        return;
    QString error;
    if (!Configuration::current().install(path, &error)) {
        m_lblProblem->setText(error);
        // A new text need not bring a resize event, so the fitting is run by hand.
        fitTexts();
        return;
    }
    Q_EMIT configured();
}
