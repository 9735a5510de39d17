#include "cli/CommandLine.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("kestrova-cli", text);
}

} // namespace

CommandLine::CommandLine(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        m_command = Command::help;
        return;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        m_command = Command::version;
        return;
    }
    qsizetype i = 1;
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QStringLiteral("--")) {
            ++i;
            break;
        }
        if (!a.startsWith(u'-'))
            break;
        if (a == QStringLiteral("--json")) {
            m_json = true;
        } else if (a == QStringLiteral("--config")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                fail(tr("после --config нужно имя файла"));
                return;
            }
            m_configFile = arguments.at(++i);
        } else if (a.startsWith(QStringLiteral("--config="))) {
            m_configFile = a.mid(9);
            if (m_configFile.isEmpty()) {
                fail(tr("после --config нужно имя файла"));
                return;
            }
        } else {
            fail(tr("неизвестный параметр: ") + a);
            return;
        }
    }
    if (!readCommand(arguments.mid(i)))
        m_command = Command::none;
}

bool CommandLine::fail(const QString& why)
{
    m_command = Command::none;
    m_error = why;
    return false;
}

bool CommandLine::readCommand(const QStringList& words)
{
    if (words.isEmpty())
        return fail(tr("не указана команда"));
    const QString& name = words.first();
    QStringList rest = words.mid(1);

    // Fixed number of operands for each command; the password is never one of them.
    auto take = [&](Command command, qsizetype count, const QString& usage) {
        if (rest.size() != count)
            return fail(tr("использование: kestrova-cli ") + usage);
        m_command = command;
        m_operands = rest;
        return true;
    };
    auto readID = [&](const QString& text) {
        bool ok = false;
        m_carNumberID = text.toLongLong(&ok, 10);
        if (!ok)
            return fail(tr("ID номера должен быть целым числом: ") + text);
        return true;
    };

    if (name == QStringLiteral("sign-in"))
        return take(Command::signIn, 1, tr("sign-in ЛОГИН (пароль читается со стандартного ввода)"));
    if (name == QStringLiteral("sign-out"))
        return take(Command::signOut, 0, QStringLiteral("sign-out"));
    if (name == QStringLiteral("profile"))
        return take(Command::profile, 0, QStringLiteral("profile"));
    if (name == QStringLiteral("open"))
        return take(Command::open, 1, tr("open UID_ШЛАГБАУМА"));
    if (name == QStringLiteral("reset-password"))
        return take(Command::resetPassword, 1, tr("reset-password ЛОГИН"));
    if (name == QStringLiteral("car-number")) {
        const QString sub = rest.isEmpty() ? QString() : rest.takeFirst();
        if (sub == QStringLiteral("add"))
            return take(Command::carNumberAdd, 1, tr("car-number add НОМЕР"));
        if (sub == QStringLiteral("set"))
            return take(Command::carNumberSet, 2, tr("car-number set ID НОМЕР")) && readID(rest.first());
        if (sub == QStringLiteral("delete"))
            return take(Command::carNumberDelete, 1, QStringLiteral("car-number delete ID")) && readID(rest.first());
        return fail(tr("использование: kestrova-cli car-number add|set|delete ..."));
    }
    return fail(tr("неизвестная команда: ") + name);
}

QString CommandLine::helpText()
{
    return tr("Использование: kestrova-cli [--config ФАЙЛ] [--json] КОМАНДА ...\n"
              "\n"
              "Тот же обмен с сервисом, что у приложения: та же конфигурация и тот же сохранённый сеанс.\n"
              "\n"
              "Команды:\n"
              "  sign-in ЛОГИН            войти; пароль читается со стандартного ввода (на терминале без эха),\n"
              "                           в командной строке он не принимается\n"
              "  sign-out                 выйти: сохранённый сеанс удаляется\n"
              "  profile                  ФИО, телефон, e-mail, номера авто и шлагбаумы (сначала активные)\n"
              "  open UID_ШЛАГБАУМА       отправить шлагбауму команду на открытие\n"
              "  car-number add НОМЕР     добавить номер авто (заглавные буквы, лишние символы убираются,\n"
              "                           не длиннее 10 символов)\n"
              "  car-number set ID НОМЕР  изменить номер авто с этим ID\n"
              "  car-number delete ID     удалить номер авто с этим ID (номер берётся из профиля)\n"
              "  reset-password ЛОГИН     сбросить пароль: новый придёт на электронную почту\n"
              "\n"
              "Параметры:\n"
              "  --config ФАЙЛ  файл конфигурации приложения (иначе переменная KESTROVA_CONFIG)\n"
              "  --json         вывести ровно один объект JSON: \"answer\", \"status\", \"message\", \"code\",\n"
              "                 \"error_code\", \"timestamp\" и прочитанные записи; при отказе локальной\n"
              "                 проверки {\"error\", \"message\"}\n"
              "  -h, --help     эта справка\n"
              "  --version      версия программы\n"
              "\n"
              "Коды завершения:\n"
              "  0   сервис ответил успехом\n"
              "  1   сервис отказал, ответ ненадёжен или обмен не удался\n"
              "  2   не прошла локальная проверка, ничего не отправлено\n"
              "  64  ошибка в командной строке или в файле конфигурации\n"
              "\n"
              "Файл сеанса: KESTROVA_DEFAULTS_FILE, иначе тот же, что у приложения.\n");
}
