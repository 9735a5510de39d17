/*
 * Reads the program's arguments from left to right into members: the command, its operands, its
 * options and numeric identifiers. The constructor takes the global options, then readCommand()
 * picks a reader by the first remaining word. Simple commands only have their operands counted,
 * the guest and rule commands and `profile set` go through readOptions(), and `visits` has a
 * parser of its own that fills m_visits. Each failure goes through fail(), which leaves an error
 * text and no command, so a caller must look at the command before using the rest. Checks stop at
 * the form of the words; nothing is sent or opened here.
 */
#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// A free function, so the messages share the "kestrova-cli" translation context instead of one
// named after a class. Without a translation the source text comes back.
QString tr(const char* text)
{
    return QCoreApplication::translate("kestrova-cli", text);
}

} // namespace

CommandLine::CommandLine(const QStringList& arguments)
{
    // The whole list is searched before any parsing, so help wins over --version and over mistakes
    // elsewhere on the line: `guest add --help` shows the help, not a complaint about missing
    // operands.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        m_command = Command::help;
        return;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        m_command = Command::version;
        return;
    }
    // Argument 0 is the program's own name. If nothing follows it, the loop is skipped and
    // readCommand() gets an empty list, which it reports as a missing command.
    qsizetype i = 1;
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QStringLiteral("--")) {
            // Steps past the "--" itself, so that the word after it is read as the command.
            ++i;
            break;
        }
        // The first word without a leading dash is the command; the words from there on are left
        // to its reader.
        if (!a.startsWith(u'-'))
            break;
        if (a == QStringLiteral("--json")) {
            m_json = true;
        } else if (a == QStringLiteral("--config")) {
            // An empty name is refused like a missing one, as happens when a shell variable in
            // quotes is unset. Any other next word is taken as the name, even one that starts with
            // a dash.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                fail(tr("после --config нужно имя файла"));
                return;
            }
            m_configFile = arguments.at(++i);
        } else if (a.startsWith(QStringLiteral("--config="))) {
            // 9 is the length of "--config=". If the option is repeated, the last file name stays.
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
    // The readers return false on failure, and then no command may remain, whatever was set on the
    // way.
    if (!readCommand(arguments.mid(i)))
        m_command = Command::none;
}

// Returns false so that a reader can report and leave in one statement. The command is reset
// because some readers set it before their last check: `car-number delete abc` has it set when the
// ID turns out not to be a number.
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
    // A copy that may be changed, because `car-number` takes its subcommand off the front.
    QStringList rest = words.mid(1);

    // Fixed number of operands for each command; the password is never one of them.
    auto take = [&](Command command, qsizetype count, const QString& usage) {
        // Words are counted as they stand, leading dashes or not. `profile --json` therefore fails
        // here, with 1 word against 0, while `--json profile` works because the constructor has
        // taken the option already.
        if (rest.size() != count)
            return fail(tr("использование: kestrova-cli ") + usage);
        m_command = command;
        m_operands = rest;
        return true;
    };
    // Runs after take(), so the ID is available both as a number here and as text in the operands.
    // Base 10 is fixed, so 0x10 is refused, and so is a number too large for 64 bits.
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
    if (name == QStringLiteral("profile")) {
        // Any word other than "set" is left to take(), which allows no operands and so answers
        // with the usage of plain `profile`.
        if (rest.isEmpty() || rest.first() != QStringLiteral("set"))
            return take(Command::profile, 0, QStringLiteral("profile"));
        const QString usage =
            tr("использование: kestrova-cli profile set [--name ФИО] [--phone ТЕЛЕФОН] [--email E-MAIL]");
        if (!readOptions(rest.mid(1), {QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("email")}, {}))
            return false;
        // At least one field must be given, and what counts is presence, not content: `--email=`
        // passes with an empty value, which stays distinct from leaving the option out.
        if (!m_operands.isEmpty() ||
            (!option(QStringLiteral("name")) && !option(QStringLiteral("phone")) && !option(QStringLiteral("email"))))
            return fail(usage);
        m_command = Command::profileSet;
        return true;
    }
    if (name == QStringLiteral("password")) {
        // The passwords are read from standard input, never taken as operands.
        if (rest != QStringList{QStringLiteral("change")})
            return fail(tr("использование: kestrova-cli password change (пароли читаются со стандартного ввода)"));
        m_command = Command::passwordChange;
        return true;
    }
    if (name == QStringLiteral("open"))
        return take(Command::open, 1, tr("open UID_ШЛАГБАУМА"));
    if (name == QStringLiteral("reset-password"))
        return take(Command::resetPassword, 1, tr("reset-password ЛОГИН"));
    if (name == QStringLiteral("car-number")) {
        // The subcommand is removed so that the counts below cover operands only. A missing one
        // becomes an empty string, matches nothing and ends at the usage line.
        const QString sub = rest.isEmpty() ? QString() : rest.takeFirst();
        if (sub == QStringLiteral("add"))
            return take(Command::carNumberAdd, 1, tr("car-number add НОМЕР"));
        // The order around && matters: take() has checked the count by the time rest.first() is
        // read, so the list can't be empty there.
        if (sub == QStringLiteral("set"))
            return take(Command::carNumberSet, 2, tr("car-number set ID НОМЕР")) && readID(rest.first());
        if (sub == QStringLiteral("delete"))
            return take(Command::carNumberDelete, 1, QStringLiteral("car-number delete ID")) && readID(rest.first());
        return fail(tr("использование: kestrova-cli car-number add|set|delete ..."));
    }
    if (name == QStringLiteral("visits"))
        return readVisits(rest);
    if (name == QStringLiteral("guests"))
        return readGuests(rest);
    if (name == QStringLiteral("guest"))
        return readGuestCommand(rest);
    if (name == QStringLiteral("rules")) {
        const QString usage = tr("использование: kestrova-cli rules ID_ГОСТЯ");
        // Goes through readOptions() instead of take(), although it has no options of its own, so
        // that --json is accepted after the command too.
        if (!readOptions(rest, {}, {}))
            return false;
        if (m_operands.size() != 1)
            return fail(usage);
        m_command = Command::rules;
        return readIdentifier(m_operands.first(), m_guestID, tr("ID гостя"));
    }
    if (name == QStringLiteral("rule"))
        return readRuleCommand(rest);
    return fail(tr("неизвестная команда: ") + name);
}

// Sorts the words after a command into m_operands and m_options. Names in `valued` need a value,
// as `--name X` or `--name=X`; names in `flags` must have none; --json is accepted for each
// caller. Operands and options may be mixed: `7 --name X` gives the operand 7 and the option name
// = X. Counting operands and rejecting contradictory options is left to the caller.
bool CommandLine::readOptions(const QStringList& words, const QStringList& valued, const QStringList& flags)
{
    // Both lists start empty, so callers must read them after this call, not before.
    m_operands.clear();
    m_options.clear();
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (w == QStringLiteral("--")) {
            // After "--" all words are operands, which lets a name or number begin with two
            // dashes.
            m_operands += words.mid(i + 1);
            break;
        }
        // A single dash doesn't make an option here, so -5 is an operand and reaches the
        // identifier check.
        if (!w.startsWith(QStringLiteral("--"))) {
            m_operands.append(w);
            continue;
        }
        const qsizetype equals = w.indexOf(u'=');
        // A length of -1 means up to the end. In `--name=Ann` the sign is at index 6, so 6 - 2 = 4
        // characters give "name".
        const QString name = w.mid(2, equals < 0 ? -1 : equals - 2);
        // With a value, as in `--json=1`, this test and the one for flags both fail, and the word
        // is reported as unknown.
        if (name == QStringLiteral("json") && equals < 0) {
            m_json = true;
        } else if (flags.contains(name) && equals < 0) {
            // A flag is stored with an empty value; its presence in the list is what flag() tests.
            m_options.append({name, QString()});
        } else if (valued.contains(name)) {
            if (equals >= 0) {
                // Only the first equals sign separates: `--comment=a=b` gives the value "a=b".
                m_options.append({name, w.mid(equals + 1)});
            } else if (i + 1 < words.size()) {
                // The next word is the value whatever it looks like, so a comment may begin with a
                // dash. The increment keeps the loop from reading it again.
                m_options.append({name, words.at(++i)});
            } else {
                return fail(tr("после --%1 нужно значение").arg(name));
            }
        } else {
            return fail(tr("неизвестный параметр: ") + w);
        }
    }
    return true;
}

// Reads a whole decimal number into `into`, which becomes 0 when the text isn't one; the return
// value is what tells that apart from a typed 0. `what` names the identifier in the message.
bool CommandLine::readIdentifier(const QString& text, qint64& into, const QString& what)
{
    bool ok = false;
    into = text.toLongLong(&ok, 10);
    // Both texts are filled in by one arg() call, so a "%1" typed by the user is not itself
    // replaced.
    if (!ok)
        return fail(tr("%1 должен быть целым числом: %2").arg(what, text));
    return true;
}

bool CommandLine::readGuests(const QStringList& words)
{
    const QString usage = tr("использование: kestrova-cli guests [--all | --page N] [--format table|json]");
    if (!readOptions(words, {QStringLiteral("page"), QStringLiteral("format")}, {QStringLiteral("all")}))
        return false;
    // All pages and one given page contradict each other, so the pair is refused instead of
    // letting one win.
    if (!m_operands.isEmpty() || (flag(QStringLiteral("all")) && option(QStringLiteral("page"))))
        return fail(usage);
    // `--format json` is the same as --json. `table` is accepted but changes nothing, so a --json
    // given as well stays in force.
    if (const auto format = option(QStringLiteral("format"))) {
        if (*format == QStringLiteral("json"))
            m_json = true;
        else if (*format != QStringLiteral("table"))
            return fail(usage);
    }
    if (const auto page = option(QStringLiteral("page"))) {
        bool ok = false;
        // The conversion runs first and sets `ok` before it is tested. The number is only checked
        // here; the page stays in the options as text.
        if (page->toLongLong(&ok, 10) < 1 || !ok)
            return fail(tr("номер страницы должен быть целым числом от 1: ") + *page);
    }
    m_command = Command::guests;
    return true;
}

// Takes its own copy of the words, since the subcommand is removed from the front.
bool CommandLine::readGuestCommand(QStringList words)
{
    const QString sub = words.isEmpty() ? QString() : words.takeFirst();
    const QString idText = tr("ID гостя");
    if (sub == QStringLiteral("add")) {
        if (!readOptions(words, {}, {}))
            return false;
        // The name and the car number are one word each, so a name with spaces has to be quoted in
        // the shell.
        if (m_operands.size() != 2)
            return fail(tr("использование: kestrova-cli guest add ФИО НОМЕР_АВТО"));
        m_command = Command::guestAdd;
        return true;
    }
    if (sub == QStringLiteral("set")) {
        if (!readOptions(words, {QStringLiteral("name"), QStringLiteral("car-number")}, {}))
            return false;
        // Exactly one guest and at least one change; an option given with an empty value counts as
        // a change.
        if (m_operands.size() != 1 || (!option(QStringLiteral("name")) && !option(QStringLiteral("car-number"))))
            return fail(tr("использование: kestrova-cli guest set ID [--name ФИО] [--car-number НОМЕР_АВТО]"));
        m_command = Command::guestSet;
        // The command is already set at this point; if the ID is no number, fail() takes it back.
        return readIdentifier(m_operands.first(), m_guestID, idText);
    }
    if (sub == QStringLiteral("delete")) {
        if (!readOptions(words, {}, {}))
            return false;
        if (m_operands.size() != 1)
            return fail(tr("использование: kestrova-cli guest delete ID"));
        m_command = Command::guestDelete;
        return readIdentifier(m_operands.first(), m_guestID, idText);
    }
    return fail(tr("использование: kestrova-cli guest add|set|delete ..."));
}

bool CommandLine::readRuleCommand(QStringList words)
{
    const QString sub = words.isEmpty() ? QString() : words.takeFirst();
    if (sub == QStringLiteral("add")) {
        // Serves twice: as the options that are accepted and as the ones that must all be there.
        const QStringList needed{QStringLiteral("from"),    QStringLiteral("to"),      QStringLiteral("time-from"),
                                 QStringLiteral("time-to"), QStringLiteral("barrier"), QStringLiteral("comment")};
        if (!readOptions(words, needed, {}))
            return false;
        // Only presence is tested, so dates and times stay as typed. One --barrier is enough to
        // pass, and further ones are kept in m_options in their order.
        bool complete = m_operands.size() == 1;
        for (const QString& n : needed)
            complete = complete && option(n).has_value();
        if (!complete)
            return fail(tr("использование: kestrova-cli rule add ID_ГОСТЯ --from ГГГГ-ММ-ДД --to ГГГГ-ММ-ДД "
                           "--time-from ЧЧ:ММ --time-to ЧЧ:ММ --barrier ID [--barrier ID]... --comment ТЕКСТ"));
        m_command = Command::ruleAdd;
        return readIdentifier(m_operands.first(), m_guestID, tr("ID гостя"));
    }
    if (sub == QStringLiteral("delete")) {
        if (!readOptions(words, {}, {}))
            return false;
        if (m_operands.size() != 2)
            return fail(tr("использование: kestrova-cli rule delete ID_ГОСТЯ ID_ПРАВИЛА"));
        m_command = Command::ruleDelete;
        // The && stops at the first bad ID, so the message names that one and isn't overwritten by
        // a complaint about the second.
        return readIdentifier(m_operands.at(0), m_guestID, tr("ID гостя")) &&
               readIdentifier(m_operands.at(1), m_ruleID, tr("ID правила"));
    }
    return fail(tr("использование: kestrova-cli rule add|delete ..."));
}

// Searches from the end, so the last use of a repeated option wins: `--page 2 --page 5` gives 5.
// No value at all means the option wasn't given, while an empty string means it was given empty.
std::optional<QString> CommandLine::option(const QString& name) const
{
    for (auto it = m_options.crbegin(); it != m_options.crend(); ++it) {
        if (it->first == name)
            return it->second;
    }
    return std::nullopt;
}

// Returns each value of a repeated option in the order typed, where option() would give just the
// last; an option that wasn't given yields an empty list.
QStringList CommandLine::options(const QString& name) const
{
    QStringList values;
    for (const auto& [n, value] : m_options) {
        if (n == name)
            values.append(value);
    }
    return values;
}

bool CommandLine::flag(const QString& name) const
{
    return option(name).has_value();
}

// Parses straight into the fields of m_visits and leaves m_operands and m_options alone, so
// option() and flag() say nothing about this command. It takes no operands: a bare word ends as an
// unknown parameter.
bool CommandLine::readVisits(const QStringList& words)
{
    static const QRegularExpression dayPattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    // At most 18 digits always fit in a signed 64-bit number, so the conversion of a device ID
    // below can't overflow and needs no check.
    static const QRegularExpression idPattern(QStringLiteral("^[0-9]{1,18}$"));
    auto day = [&](const QString& option, const QString& text, std::optional<QDate>& into) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // The pattern fixes the shape and isValid() the calendar: 2023-02-30 has the right shape
        // but is no day. `into` is written only when both hold.
        if (!dayPattern.match(text).hasMatch() || !date.isValid())
            return fail(tr("%1: нужен день ГГГГ-ММ-ДД, а не «%2»").arg(option, text));
        into = date;
        return true;
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString option = words.at(i);
        QString value;
        bool hasValue = false;
        if (const qsizetype eq = option.indexOf(u'='); option.startsWith(QStringLiteral("--")) && eq > 0) {
            // The value is cut off first, because the next line shortens the string it comes from.
            value = option.mid(eq + 1);
            option = option.left(eq);
            hasValue = true;
        }
        static const QStringList withValue{QStringLiteral("--from"),   QStringLiteral("--to"),
                                           QStringLiteral("--device"), QStringLiteral("--direction"),
                                           QStringLiteral("--source"), QStringLiteral("--limit"),
                                           QStringLiteral("--format"), QStringLiteral("--photo-dir")};
        if (withValue.contains(option) && !hasValue) {
            // For both spellings the value is in `value` after this point, so the branches below
            // needn't know which was used.
            if (i + 1 >= words.size())
                return fail(tr("после %1 нужно значение").arg(option));
            value = words.at(++i);
            hasValue = true;
        } else if (!withValue.contains(option) && hasValue) {
            // Catches `--all=1`, and also an unknown option written with a value; an unknown one
            // without a value gets to the last branch.
            return fail(tr("у %1 не бывает значения").arg(option));
        }

        if (option == QStringLiteral("--from")) {
            if (!day(option, value, m_visits.from))
                return false;
        } else if (option == QStringLiteral("--to")) {
            if (!day(option, value, m_visits.to))
                return false;
        } else if (option == QStringLiteral("--device")) {
            if (!idPattern.match(value).hasMatch())
                return fail(tr("--device: ID устройства должен быть целым числом: ") + value);
            // Each --device adds to the list, while the other options keep their last value.
            m_visits.deviceIDs.append(value.toLongLong());
        } else if (option == QStringLiteral("--direction")) {
            if (value == QStringLiteral("in"))
                m_visits.directionOut = false;
            else if (value == QStringLiteral("out"))
                m_visits.directionOut = true;
            else
                return fail(tr("--direction: in или out, а не «%1»").arg(value));
        } else if (option == QStringLiteral("--source")) {
            if (value != QStringLiteral("app") && value != QStringLiteral("barrier"))
                return fail(tr("--source: app или barrier, а не «%1»").arg(value));
            m_visits.source = value;
        } else if (option == QStringLiteral("--limit")) {
            bool ok = false;
            const qint64 limit = value.toLongLong(&ok, 10);
            // The pattern is needed besides the conversion, which would also accept a sign or
            // surrounding spaces: "+5" converts to 5 but is refused here.
            if (!ok || !idPattern.match(value).hasMatch() || limit < 1 || limit > 1000)
                return fail(tr("--limit: целое число от 1 до 1000, а не «%1»").arg(value));
            m_visits.limit = limit;
        } else if (option == QStringLiteral("--format")) {
            if (value == QStringLiteral("csv"))
                m_visits.format = VisitsOptions::Format::csv;
            else if (value == QStringLiteral("json"))
                m_visits.format = VisitsOptions::Format::json;
            else
                return fail(tr("--format: csv или json, а не «%1»").arg(value));
        } else if (option == QStringLiteral("--photo-dir")) {
            if (value.isEmpty())
                return fail(tr("после --photo-dir нужно имя папки"));
            m_visits.photoDir = value;
        } else if (option == QStringLiteral("--all")) {
            m_visits.all = true;
        } else if (option == QStringLiteral("--bom")) {
            m_visits.bom = true;
        } else if (option == QStringLiteral("--json")) {
            m_json = true;
        } else {
            // The message shows the word as typed. An unknown option takes no following word, so
            // `i` still points at it.
            return fail(tr("visits: неизвестный параметр: ") + words.at(i));
        }
    }
    // Brings the two ways of asking for JSON into line, after the loop so that their order doesn't
    // matter. --json, before or after the command, wins over `--format csv`; in the other
    // direction `--format json` switches on the general JSON output.
    if (m_json)
        m_visits.format = VisitsOptions::Format::json;
    else if (m_visits.format == VisitsOptions::Format::json)
        m_json = true;
    // Has to come after the step above: `--json --format csv --bom` has become JSON by now and is
    // refused.
    if (m_visits.bom && m_visits.format != VisitsOptions::Format::csv)
        return fail(tr("--bom бывает только с --format csv"));
    // Set last, so a failure in any option above never leaves the command behind.
    m_command = Command::visits;
    return true;
}

QString CommandLine::helpText()
{
    // The adjacent literals join into one string, which is also the key for its translation: a
    // change to any line means the whole text must be translated anew. Limits stated here, such as
    // 1-1000 for --limit, are written out by hand and must be changed together with the checks
    // above.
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
              "  profile set [--name ФИО] [--phone ТЕЛЕФОН] [--email E-MAIL]\n"
              "                           изменить личные данные; не заданное берётся из профиля,\n"
              "                           от телефона остаются только цифры\n"
              "  password change          сменить пароль: текущий, новый и ещё раз новый читаются со стандартного\n"
              "                           ввода (на терминале без эха, иначе три строки как есть)\n"
              "  visits [ПАРАМЕТРЫ]       журнал посещений, новые первыми (по умолчанию последняя неделя,\n"
              "                           одна страница из 20):\n"
              "      --from ГГГГ-ММ-ДД      первый день периода\n"
              "      --to ГГГГ-ММ-ДД        последний день периода\n"
              "      --device ID            только это устройство (можно несколько раз)\n"
              "      --direction in|out     только въезды или только выезды\n"
              "      --source app|barrier   только открытия из приложения или самим шлагбаумом\n"
              "      --limit N              размер страницы (1-1000, по умолчанию 20)\n"
              "      --all                  все страницы подряд\n"
              "      --format csv|json      CSV (дата, устройство, направление, источник, номер, фото) или JSON;\n"
              "                             без него - таблица\n"
              "      --bom                  с --format csv: метка порядка байтов UTF-8 в начале, для\n"
              "                             электронных таблиц, которым она нужна, чтобы прочесть кириллицу\n"
              "      --photo-dir ПАПКА      сохранить фотографии как ГГГГММДД-ЧЧММСС_ID.jpg (время UTC)\n"
              "\n"
              "Гости и их правила проезда:\n"
              "  guests [--all | --page N] [--format table|json]\n"
              "                           гости по 20 на странице (без параметров первая страница);\n"
              "                           --all все страницы подряд; --format json то же, что --json\n"
              "  guest add ФИО НОМЕР_АВТО добавить гостя (номер: заглавные буквы, лишние символы убираются)\n"
              "  guest set ID [--name ФИО] [--car-number НОМЕР_АВТО]\n"
              "                           изменить гостя; не заданное берётся из списка гостей\n"
              "  guest delete ID          удалить гостя\n"
              "  rules ID_ГОСТЯ           правила гостя\n"
              "  rule add ID_ГОСТЯ --from ГГГГ-ММ-ДД --to ГГГГ-ММ-ДД --time-from ЧЧ:ММ --time-to ЧЧ:ММ\n"
              "           --barrier ID [--barrier ID]... --comment ТЕКСТ\n"
              "                           добавить правило: дни, время, шлагбаумы в заданном порядке, комментарий;\n"
              "                           нужны все параметры\n"
              "  rule delete ID_ГОСТЯ ID_ПРАВИЛА\n"
              "                           удалить правило; правило администратора удалить нельзя\n"
              "\n"
              "Параметры:\n"
              "  --config ФАЙЛ  файл конфигурации приложения (иначе переменная KESTROVA_CONFIG)\n"
              "  --json         вывести ровно один объект JSON: \"answer\", \"status\", \"message\", \"code\",\n"
              "                 \"error_code\", \"timestamp\" и прочитанные записи; при отказе локальной\n"
              "                 проверки {\"error\", \"message\"}; у команд гостей и правил можно и после команды\n"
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
