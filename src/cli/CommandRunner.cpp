/*
 * Runs one kestrova-cli command from the parsed arguments to the printed result and the exit code.
 * main() answers help, version and usage errors at once, then loads the configuration and fills
 * the connector's answer table, both before run() hands over to a command's method. A command
 * builds a question, exchange() blocks on a local event loop until its outcome is back on the
 * calling thread, and report() or refuse() turns that into text or JSON on stdout. Commands that
 * need a record the service already holds load it first and stop when that load is not accepted.
 * Usage and configuration errors go to stderr, and a command refused locally returns another code
 * than one the service refused.
 */
#include "cli/CommandRunner.h"

#include "barriers/AuthorizationAnswer.h"
#include "barriers/AuthorizationQuestion.h"
#include "barriers/OpenBarrierAnswer.h"
#include "barriers/OpenBarrierQuestion.h"
#include "cli/AnswerOutput.h"
#include "cli/PasswordReader.h"
#include "cli/VisitExport.h"
#include "core/AnswerTable.h"
#include "core/Session.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/Constants.h"
#include "exchange/Exchange.h"
#include "exchange/Helper.h"
#include "exchange/KestrovaException.h"
#include "guests/CreateGuestAnswer.h"
#include "guests/CreateGuestQuestion.h"
#include "guests/CreateGuestRuleAnswer.h"
#include "guests/CreateGuestRuleQuestion.h"
#include "guests/DeleteGuestAnswer.h"
#include "guests/DeleteGuestQuestion.h"
#include "guests/DeleteGuestRuleAnswer.h"
#include "guests/DeleteGuestRuleQuestion.h"
#include "guests/GetGuestRulesAnswer.h"
#include "guests/GetGuestsAnswer.h"
#include "guests/GetGuestsQuestion.h"
#include "guests/GetGuestsRulesQuestion.h"
#include "guests/UpdateGuestAnswer.h"
#include "guests/UpdateGuestQuestion.h"
#include "journal/Filters.h"
#include "journal/GetVisitsAnswer.h"
#include "journal/GetVisitsQuestion.h"
#include "journal/Visit.h"
#include "kit/DispatchQueue.h"
#include "kit/UrlSession.h"
#include "profile/CreateCarNumberAnswer.h"
#include "profile/CreateCarNumberQuestion.h"
#include "profile/DeleteCarNumberAnswer.h"
#include "profile/DeleteCarNumberQuestion.h"
#include "profile/GetProfileAnswer.h"
#include "profile/GetProfileQuestion.h"
#include "profile/PhoneMask.h"
#include "profile/ResetPasswordAnswer.h"
#include "profile/ResetPasswordQuestion.h"
#include "profile/SetProfileAnswer.h"
#include "profile/SetProfileQuestion.h"
#include "profile/UpdateCarNumberAnswer.h"
#include "profile/UpdateCarNumberQuestion.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdio>

namespace {

// The lookup context is "kestrova-cli", so a translation has to be filed under that name; without
// one Qt returns the source text, which is the Russian literal itself.
QString tr(const char* text)
{
    return QCoreApplication::translate("kestrova-cli", text);
}

// The text goes out as UTF-8 bytes whatever the locale is. The flush after each write keeps stdout
// and stderr in the order of the calls when both lead to the same terminal.
void writeTo(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The car-number screen's save step: upper case, then only the car-number characters.
QString normalisedNumber(const QString& typed)
{
    return Helper::filterCarNumber(typed.toUpper());
}

// The guest list's page size.
constexpr qint64 kGuestPageSize = 20;

// The screens' texts for an answer of another class.
QString guestsOtherText()
{
    return tr("Ошибка преобразования ответа при загрузке гостей");
}

QString deletionOtherText()
{
    return tr("Неизвестная ошибка");
}

// The leading space belongs to the result, so that it can be appended straight to a sentence:
// idText(12) gives " (ID 12)".
QString idText(qint64 id)
{
    return QStringLiteral(" (ID ") + QString::number(id) + u')';
}

} // namespace

// The order of the steps matters: help, version and a usage error are answered before any
// configuration is read, so they work even when the configuration file is broken.
int CommandRunner::main(const QStringList& arguments)
{
    const CommandLine line(arguments);
    if (line.command() == CommandLine::Command::help) {
        writeTo(stdout, CommandLine::helpText());
        return success;
    }
    if (line.command() == CommandLine::Command::version) {
        writeTo(stdout, QStringLiteral("kestrova-cli " KESTROVA_VERSION "\n"));
        return success;
    }
    // A command of none means that the arguments did not parse, and error() holds the reason. The
    // text goes to stderr, so a script reading stdout gets nothing.
    if (line.command() == CommandLine::Command::none) {
        writeTo(stderr,
                QStringLiteral("kestrova-cli: ") + line.error() + u'\n' + tr("Подробнее: kestrova-cli --help") + u'\n');
        return usageError;
    }
    QString error;
    // Without --config and KESTROVA_CONFIG, the file the app keeps for the user, when there is one.
    const bool named = !Configuration::chosenFile(line.configFile()).isEmpty();
    // The user's file is considered only when no other file was chosen, so a chosen file that
    // fails to load is an error and never falls back to this one.
    const bool userFile = !named && QFileInfo::exists(Configuration::userFile());
    // Exactly one of the two loads runs, and both report through the same error string. A failed
    // load ends the program with usageError before any command starts.
    if (!(userFile ? Configuration::current().loadFile(Configuration::userFile(), &error)
                   : Configuration::current().load(line.configFile(), &error))) {
        writeTo(stderr, QStringLiteral("kestrova-cli: ") + error + u'\n');
        return usageError;
    }
    // Without a file and without a key built in, the service's answers cannot be trusted: say so
    // before the command fails. Sign-out needs no service.
    if (!named && !userFile && !Configuration::current().publicKey() &&
        line.command() != CommandLine::Command::signOut) {
        const QString prefix = QStringLiteral("kestrova-cli: ");
        writeTo(stderr, prefix +
                            tr("конфигурация не задана (нет ни --config ФАЙЛ, ни KESTROVA_CONFIG), а ключа сервиса "
                               "в сборке нет: запрос уйдёт на %1, и ни один ответ с данными не будет принят")
                                .arg(Configuration::current().apiHost()) +
                            u'\n' + prefix +
                            tr("укажите файл конфигурации: kestrova-cli --config ФАЙЛ ... или KESTROVA_CONFIG=ФАЙЛ; "
                               "make run записывает его в .run/client.json в папке проекта") +
                            u'\n');
    }
    // The shared connector gets its answer table before run(), so that it is in place when the
    // first question is sent.
    installAnswerTable(Connector::shared());
    return CommandRunner(line).run();
}

CommandRunner::CommandRunner(const CommandLine& commandLine) : m_line(commandLine) {}

// Each command has its own case and there is no default, which lets a compiler that checks enum
// switches point out a command added to CommandLine but not here. The last three cases are
// answered by main() already and only lead to usageError.
int CommandRunner::run()
{
    switch (m_line.command()) {
    case CommandLine::Command::signIn:
        return signIn();
    case CommandLine::Command::signOut:
        return signOut();
    case CommandLine::Command::profile:
        return profile();
    case CommandLine::Command::open:
        return open();
    case CommandLine::Command::carNumberAdd:
        return carNumberAdd();
    case CommandLine::Command::carNumberSet:
        return carNumberSet();
    case CommandLine::Command::carNumberDelete:
        return carNumberDelete();
    case CommandLine::Command::resetPassword:
        return resetPassword();
    case CommandLine::Command::profileSet:
        return profileSet();
    case CommandLine::Command::passwordChange:
        return passwordChange();
    case CommandLine::Command::visits:
        return visits();
    case CommandLine::Command::guests:
        return guests();
    case CommandLine::Command::guestAdd:
        return guestAdd();
    case CommandLine::Command::guestSet:
        return guestSet();
    case CommandLine::Command::guestDelete:
        return guestDelete();
    case CommandLine::Command::rules:
        return rules();
    case CommandLine::Command::ruleAdd:
        return ruleAdd();
    case CommandLine::Command::ruleDelete:
        return ruleDelete();
    case CommandLine::Command::help:
    case CommandLine::Command::version:
    case CommandLine::Command::none:
        break;
    }
    return usageError;
}

// Wraps a ready question in a builder for the overload below. The builder moves the question out,
// so it can deliver it once; a second call would return a null pointer. Capturing the parameter by
// reference works because the overload below does not return before its loop has ended.
template <class A>
Outcome<A> CommandRunner::exchange(std::shared_ptr<Question> question, Exchange::Check check, const QString& otherText)
{
    return exchange<A>([&question] { return std::move(question); }, check, otherText);
}

// Turns the callback of Exchange::ask() into an ordinary return value. The local loop keeps this
// method waiting, so the variables captured by reference are still there when the queued block
// fills them. A question whose constructor can throw is passed to this overload as a builder, so
// that it is built inside Exchange::ask().
template <class A>
Outcome<A> CommandRunner::exchange(const Exchange::Build& build, Exchange::Check check, const QString& otherText)
{
    std::optional<Outcome<A>> outcome;
    QEventLoop loop;
    // The outcome comes on the network thread (or at once, when nothing was sent); it is taken over
    // on this one.
    Exchange::ask<A>(build, check, otherText, [&outcome, &loop](Outcome<A> result) {
        // The block is queued instead of run in place, even for an outcome that comes at once:
        // quit() has no effect on a loop that has not started, and exec() would then wait for
        // good. Assigning the outcome here also keeps it to one thread.
        kit::DispatchQueue::main().async([&outcome, &loop, result] {
            outcome = result;
            loop.quit();
        });
    });
    // The block sets the outcome before it calls quit(), so the optional holds a value when exec()
    // returns and can be dereferenced below.
    loop.exec();
    return *outcome;
}

// The usual path of a command that needs one exchange: send, wait, print, and return the exit
// code. Commands that have to look at the answer first call exchange() and report() separately.
template <class A>
int CommandRunner::ask(std::shared_ptr<Question> question, Exchange::Check check,
                       const std::function<QString(const A&)>& successText, const QString& otherText)
{
    return report(exchange<A>(std::move(question), check, otherText), successText);
}

// An outcome ends in one of three ways: not sent gives checkFailed through refuse(), accepted
// gives success, and anything else gives refused. With --json the answer itself is printed whether
// it was accepted or not, so a script has to use the exit code or the answer's fields to tell them
// apart. successText is called only for an accepted outcome in text mode; callers may therefore
// pass an empty function, but only after they have seen that the outcome is not accepted.
template <class A>
int CommandRunner::report(const Outcome<A>& outcome, const std::function<QString(const A&)>& successText)
{
    if (outcome.kind() == Outcome<A>::Kind::notSent)
        return refuse(*outcome.error());
    if (m_line.json())
        printJson(AnswerOutput::json(*outcome.answer()));
    else
        print(outcome.isAccepted() ? successText(*outcome.accepted()) : AnswerOutput::shown(outcome.message()));
    return outcome.isAccepted() ? success : refused;
}

// Passes on the exception's name as the machine-readable error, so that JSON output can be matched
// without parsing the message.
int CommandRunner::refuse(const KestrovaException& error)
{
    return refuse(QString::fromLatin1(error.name()), error.message());
}

// For a command stopped on this side. The result goes to stdout like any other, as {"error": ...,
// "message": ...} with --json and as the bare message without it; errorName is visible only in
// JSON. Callers return its value directly, which is always checkFailed.
int CommandRunner::refuse(const QString& errorName, const QString& message)
{
    if (m_line.json())
        printJson({{QStringLiteral("error"), errorName}, {QStringLiteral("message"), message}});
    else
        print(message);
    return checkFailed;
}

// The login is the first operand, so at least one has to be there. The password is not taken from
// the arguments but read by PasswordReader, and when that fails no question is built.
int CommandRunner::signIn()
{
    const std::optional<QString> password = PasswordReader::read(tr("Пароль: "));
    if (!password) {
        writeTo(stderr,
                QStringLiteral("kestrova-cli: ") + tr("пароль не прочитан: длиннее 4096 байт или не в UTF-8") + u'\n');
        return usageError;
    }
    auto question = std::make_shared<AuthorizationQuestion>(m_line.operands().first(), *password);
    // The connector stores the session of a successful answer before it is handed back here.
    return ask<AuthorizationAnswer>(
        std::move(question), Exchange::Check::validate,
        [](const AuthorizationAnswer& a) -> QString {
            return a.userName().isEmpty() ? tr("Вход выполнен")
                                          : tr("Вход выполнен: ") + AnswerOutput::shown(a.userName());
        },
        tr("Ошибка авторизации"));
}

int CommandRunner::signOut()
{
    // As the app's sign-out: the stored session is emptied (and the one in memory), the layout reset.
    Session::signOut();
    if (m_line.json())
        printJson({{QStringLiteral("signedOut"), true}});
    else
        print(tr("Сеанс завершён"));
    return success;
}

int CommandRunner::profile()
{
    // The profile load has no local check; it is sent as it is.
    return ask<GetProfileAnswer>(
        std::make_shared<GetProfileQuestion>(), Exchange::Check::none,
        [](const GetProfileAnswer& a) -> QString { return profileText(*a.visitor()); },
        tr("Шлагбаумы недоступны. Проверьте доступность шлагбаумов и перезапустите приложение"));
}

// Sends a whole new Visitor, not just the changed fields: each of the name, phone and e-mail comes
// from its option or else from the loaded profile, and the car numbers and barriers are carried
// over as they were loaded. Leaving one of these calls out would send the profile without that
// part.
int CommandRunner::profileSet()
{
    // The fields not given are the profile's as the service has it, so it is loaded first; a load that
    // fails sends nothing more.
    const Outcome<GetProfileAnswer> loaded = exchange<GetProfileAnswer>(
        std::make_shared<GetProfileQuestion>(), Exchange::Check::none,
        tr("Шлагбаумы недоступны. Проверьте доступность шлагбаумов и перезапустите приложение"));
    if (!loaded.isAccepted())
        return report<GetProfileAnswer>(loaded, {});
    const std::shared_ptr<Visitor> current = loaded.accepted()->visitor();
    auto visitor = std::make_shared<Visitor>();
    // value_or() looks at whether the option was given, not at its content: an empty value that
    // was given is used as it is and is not replaced by the stored one.
    visitor->setName(m_line.option(QStringLiteral("name")).value_or(current->name()));
    // The phone as the profile screen collects it: its digits only.
    const std::optional<QString> phone = m_line.option(QStringLiteral("phone"));
    // Only a phone given on the command line is reduced to digits, for example "+7 (000)
    // 123-45-67" becomes "70001234567"; the stored phone is passed on unchanged.
    visitor->setPhone(phone ? Helper::replaceAll(*phone, QStringLiteral("[^0-9]"), QString()) : current->phone());
    visitor->setEmail(m_line.option(QStringLiteral("email")).value_or(current->email()));
    visitor->setCarNumbers(current->carNumbers());
    visitor->setBarriers(current->barriers());
    return ask<SetProfileAnswer>(
        std::make_shared<SetProfileQuestion>(visitor, false), Exchange::Check::validate,
        [](const SetProfileAnswer&) -> QString { return tr("Профиль сохранён"); }, tr("Неизвестная ошибка"));
}

// Runs in four steps: read three passwords, check them locally, load the profile, send the change.
// The same Visitor is used throughout, first with only the passwords in it and later completed
// with the profile's fields.
int CommandRunner::passwordChange()
{
    const std::optional<QString> password = PasswordReader::read(tr("Текущий пароль: "));
    // Each prompt depends on the one before, so a failed read stops the questions at once. The
    // last value is present only if all three are, which is why the test below looks at
    // passwordRepeat alone.
    const std::optional<QString> passwordNew = password ? PasswordReader::read(tr("Новый пароль: ")) : std::nullopt;
    const std::optional<QString> passwordRepeat =
        passwordNew ? PasswordReader::read(tr("Повторите новый пароль: ")) : std::nullopt;
    if (!passwordRepeat) {
        writeTo(stderr,
                QStringLiteral("kestrova-cli: ") + tr("пароль не прочитан: длиннее 4096 байт или не в UTF-8") + u'\n');
        return usageError;
    }
    auto visitor = std::make_shared<Visitor>();
    visitor->setPassword(*password);
    visitor->setPasswordNew(*passwordNew);
    visitor->setPasswordRepeat(*passwordRepeat);
    // The second argument is true here and false in profileSet(); it is what separates a password
    // change from a profile change sent with the same question class.
    auto question = std::make_shared<SetProfileQuestion>(visitor, true);
    // The checks come before anything goes out, the profile load included.
    try {
        // Called directly instead of through exchange(), because the profile load comes between
        // this check and the sending. The exception is caught here and reported with the same exit
        // code as a question that was not sent.
        question->validate();
    } catch (const KestrovaException& error) {
        return refuse(error);
    }
    // The change carries the profile as the service has it, as the app's does.
    const Outcome<GetProfileAnswer> loaded = exchange<GetProfileAnswer>(
        std::make_shared<GetProfileQuestion>(), Exchange::Check::none, tr("Ошибка восстановления пароля"));
    if (!loaded.isAccepted())
        return report<GetProfileAnswer>(loaded, {});
    const std::shared_ptr<Visitor> current = loaded.accepted()->visitor();
    // The question was built with this same shared object, so the fields are completed in place
    // and the question is not built again. These calls have to come before ask(), which validates
    // once more and sends.
    visitor->setName(current->name());
    visitor->setPhone(current->phone());
    visitor->setEmail(current->email());
    visitor->setCarNumbers(current->carNumbers());
    visitor->setBarriers(current->barriers());
    return ask<SetProfileAnswer>(
        std::move(question), Exchange::Check::validate,
        [](const SetProfileAnswer&) -> QString { return tr("Пароль изменён"); }, tr("Ошибка восстановления пароля"));
}

// The operand is the barrier's UID, the second column of the barrier list that profileText()
// prints, and not the numeric ID that "rule add" takes.
int CommandRunner::open()
{
    return ask<OpenBarrierAnswer>(
        std::make_shared<OpenBarrierQuestion>(m_line.operands().first()), Exchange::Check::validate,
        [](const OpenBarrierAnswer&) -> QString { return tr("Шлагбаум получил команду на открытие"); },
        tr("Шлагбаум недоступен"));
}

// The number is normalised before the question is built, so the local check and the service both
// see the form that is shown afterwards.
int CommandRunner::carNumberAdd()
{
    auto record = std::make_shared<CarNumber>(true);
    record->setNumber(normalisedNumber(m_line.operands().first()));
    const QString sent = record->number();
    return ask<CreateCarNumberAnswer>(
        std::make_shared<CreateCarNumberQuestion>(record), Exchange::Check::validate,
        [sent](const CreateCarNumberAnswer& a) -> QString {
            const auto created = a.carNumber();
            // An answer can be accepted and still carry a record with neither ID nor number. The
            // number that was sent is printed then, instead of an empty text with "ID 0".
            if (created->ID() == 0 && created->number().isEmpty())
                return tr("Номер добавлен: ") + sent;
            return tr("Номер добавлен: ") + AnswerOutput::shown(created->number()) + QStringLiteral(" (ID ") +
                   QString::number(created->ID()) + u')';
        },
        tr("Неизвестная ошибка"));
}

// The identifier comes from carNumberID(), already read as a number, and the new number is the
// second operand, so two operands have to be present. Nothing is loaded first: the success text is
// made from the record that was sent, not from the answer.
int CommandRunner::carNumberSet()
{
    auto record = std::make_shared<CarNumber>();
    record->setID(m_line.carNumberID());
    record->setNumber(normalisedNumber(m_line.operands().at(1)));
    return ask<UpdateCarNumberAnswer>(
        std::make_shared<UpdateCarNumberQuestion>(record), Exchange::Check::validate,
        [record](const UpdateCarNumberAnswer&) -> QString {
            return tr("Номер изменён: ") + record->number() + QStringLiteral(" (ID ") + QString::number(record->ID()) +
                   u')';
        },
        tr("Неизвестная ошибка"));
}

int CommandRunner::carNumberDelete()
{
    // A deletion carries the record as the profile holds it (its check needs the number), so the
    // profile is loaded first.
    const Outcome<GetProfileAnswer> loaded = exchange<GetProfileAnswer>(
        std::make_shared<GetProfileQuestion>(), Exchange::Check::none, tr("Неизвестная ошибка"));
    if (!loaded.isAccepted())
        return report<GetProfileAnswer>(loaded, {});

    // Stays null when no car number in the profile has the requested ID. In that case the command
    // ends in refuse(), after the profile load but before any deletion is sent.
    std::shared_ptr<CarNumber> record;
    for (const auto& c : loaded.accepted()->visitor()->carNumbers()) {
        if (c->ID() == m_line.carNumberID()) {
            record = c;
            break;
        }
    }
    if (!record)
        return refuse(QStringLiteral("carNumberNotFound"),
                      tr("Номер с ID %1 не найден в профиле").arg(m_line.carNumberID()));
    return ask<DeleteCarNumberAnswer>(
        std::make_shared<DeleteCarNumberQuestion>(record), Exchange::Check::validate,
        [record](const DeleteCarNumberAnswer&) -> QString {
            return tr("Номер удалён: ") + AnswerOutput::shown(record->number()) + QStringLiteral(" (ID ") +
                   QString::number(record->ID()) + u')';
        },
        tr("Неизвестная ошибка"));
}

int CommandRunner::resetPassword()
{
    return ask<ResetPasswordAnswer>(
        std::make_shared<ResetPasswordQuestion>(m_line.operands().first()), Exchange::Check::validate,
        [](const ResetPasswordAnswer&) -> QString {
            return tr("Поздравляем! Пароль успешно сброшен. На вашу электронную почту отправлен новый пароль");
        },
        tr("Ошибка восстановления пароля"));
}

// Collects one page, or with --all every page, then saves the photographs if a folder was given,
// and prints last. An error on a later page therefore reports that error alone, without the
// records gathered so far.
int CommandRunner::visits()
{
    const CommandLine::VisitsOptions& options = m_line.visits();
    // The same record the journal screen sends from: the last week, twenty a page, unless told otherwise.
    auto filters = std::make_shared<Filters>();
    // A date that was not given is not set, so the value Filters starts with stays in force. Dates
    // are passed as text, for example 2024-03-05.
    if (options.from)
        filters->setDateFrom(options.from->toString(QStringLiteral("yyyy-MM-dd")));
    if (options.to)
        filters->setDateTo(options.to->toString(QStringLiteral("yyyy-MM-dd")));
    filters->setDeviceIDs(options.deviceIDs);
    // The two direction fields are set as opposites: true gives out and not in, false gives in and
    // not out. Without the option neither is touched.
    if (options.directionOut) {
        filters->setDirectionOut(*options.directionOut);
        filters->setDirectionInput(!*options.directionOut);
    }
    // An empty source leaves both fields false, which stands for visits from both sources and not
    // for none.
    filters->setSourceApp(options.source == QStringLiteral("app"));
    filters->setSourceBarrier(options.source == QStringLiteral("barrier"));
    filters->setLimit(options.limit);

    // Holds shared ownership of all visits until the output is written. The file map below uses
    // their raw addresses as keys, so the visits have to outlive it.
    QList<std::shared_ptr<Visit>> collected;
    std::shared_ptr<GetVisitsAnswer> last;
    qint64 count = 0;
    // The offset grows by the page size, not by the number of records received. With a limit of 20
    // and a count of 45, --all asks for offsets 0, 20 and 40 and stops because 40 + 20 reaches 45.
    for (qint64 offset = 0;; offset += options.limit) {
        filters->setOffset(offset);
        std::shared_ptr<Question> question;
        try {
            // The constructor itself can throw, so a bad filter is refused here before anything is
            // sent for this page.
            question = std::make_shared<GetVisitsQuestion>(filters);
        } catch (const KestrovaException& e) {
            return refuse(e);
        }
        // As the screen: no local check, so without a session the request goes without "user_uid".
        const Outcome<GetVisitsAnswer> outcome = exchange<GetVisitsAnswer>(
            std::move(question), Exchange::Check::none, tr("Ошибка преобразования ответа при загрузке журнала"));
        if (!outcome.isAccepted())
            return report<GetVisitsAnswer>(outcome, {});
        last = outcome.accepted();
        count = last->count();
        collected.append(last->visits());
        // Without --all the first page is the last. The test for an empty page ends the loop even
        // if the service's count is higher than what it actually delivers.
        if (!options.all || last->visits().isEmpty() || offset + options.limit >= count)
            break;
    }

    QHash<const Visit*, QString> files;
    // False means that the folder could not be made; the command then ends without printing any
    // visits. A single photograph that fails is only reported on stderr and changes neither the
    // output nor the exit code.
    if (!options.photoDir.isEmpty() && !savePhotos(collected, files))
        return refused;

    switch (options.format) {
    case CommandLine::VisitsOptions::Format::json: {
        // The last page's answer serves as the frame, and its "count" and "visits" are replaced
        // below, so the list covers all collected pages and not just the last.
        QJsonObject out = AnswerOutput::json(*last);
        QJsonArray list;
        for (const auto& v : collected) {
            QJsonObject record = AnswerOutput::json(*v);
            // Once a folder was given each record has the key "photoFile"; it is an empty string
            // for a visit whose photograph was absent or not saved.
            if (!options.photoDir.isEmpty())
                record.insert(QStringLiteral("photoFile"), files.value(v.get()));
            list.append(record);
        }
        out.insert(QStringLiteral("count"), count);
        out.insert(QStringLiteral("visits"), list);
        printJson(out);
        break;
    }
    case CommandLine::VisitsOptions::Format::csv:
        // The byte order mark has to be the very first thing on stdout, so it is joined to the
        // text in one write. The null pointer tells the export that no photographs were asked for,
        // which an empty map would not.
        writeTo(stdout, (options.bom ? QStringLiteral("\uFEFF") : QString()) +
                            VisitExport::csv(collected, options.photoDir.isEmpty() ? nullptr : &files));
        break;
    case CommandLine::VisitsOptions::Format::table:
        print(VisitExport::table(collected, count));
        break;
    }
    return success;
}

// Fetches the photographs one after another and notes in files the name under which each was
// stored. A visit missing from files has no saved photograph, for whatever reason. mkpath() also
// makes missing parent folders.
bool CommandRunner::savePhotos(const QList<std::shared_ptr<Visit>>& visits, QHash<const Visit*, QString>& files) const
{
    const QDir folder(m_line.visits().photoDir);
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        writeTo(stderr, QStringLiteral("kestrova-cli: ") + tr("папку не создать: ") + folder.path() + u'\n');
        return false;
    }
    // One set serves the whole loop and goes to each photoFileName() call together with the
    // folder, so naming can take account of the files of this run as well as those already on
    // disk.
    QSet<QString> taken;
    for (const auto& v : visits) {
        // The app's rule: only a photograph on the service's own origin is fetched.
        const std::optional<QUrl> url = v->photoExist() ? v->photoUrl() : std::nullopt;
        if (!url)
            continue;
        std::optional<QByteArray> body;
        QEventLoop loop;
        kit::UrlRequest request;
        request.url = *url;
        request.headers = {{QByteArrayLiteral("User-Agent"), Constants::userAgent().toUtf8()}};
        kit::UrlSession::shared().dataTask(request, [&body, &loop](std::optional<QByteArray> data,
                                                                   std::optional<kit::HttpResponse> response,
                                                                   std::optional<kit::TransportError> error) {
            // Only a 200 response with data and without a transport error fills body. In all other
            // cases body stays empty, but the loop is still ended, so that a failed download does
            // not stop the command.
            const bool ok = !error && data && response && response->statusCode == 200;
            kit::DispatchQueue::main().async([&body, &loop, ok, data] {
                if (ok)
                    body = *data;
                loop.quit();
            });
        });
        loop.exec();
        // A JPEG starts with FF D8 FF; anything else is not saved under a .jpg name.
        if (!body || !body->startsWith(QByteArrayLiteral("\xFF\xD8\xFF"))) {
            writeTo(stderr, QStringLiteral("kestrova-cli: ") + tr("фотография не получена: ") +
                                AnswerOutput::shown(url->toString()) + u'\n');
            continue;
        }
        const QString name = VisitExport::photoFileName(*v, taken, folder);
        // QSaveFile writes to a temporary file and puts it in place only at commit(). After a
        // short write or a failed commit an existing file of that name keeps its content and no
        // partial photograph is left.
        QSaveFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(*body) != body->size() || !file.commit()) {
            writeTo(stderr, QStringLiteral("kestrova-cli: ") + tr("файл не записан: ") + folder.filePath(name) + u'\n');
            continue;
        }
        // Entered only after the commit, so that the output never names a file that was not
        // written.
        files.insert(v.get(), name);
    }
    return true;
}

// The page number counts from zero, unlike the --page option: page 2 is sent with offset 40 and a
// limit of 20.
Outcome<GetGuestsAnswer> CommandRunner::guestPage(qint64 page)
{
    // The list is sent without a check: with no session it goes without "user_uid".
    return exchange<GetGuestsAnswer>(
        std::make_shared<GetGuestsQuestion>(std::nullopt, kGuestPageSize, page * kGuestPageSize), Exchange::Check::none,
        guestsOtherText());
}

int CommandRunner::guests()
{
    const bool all = m_line.flag(QStringLiteral("all"));
    // Turns the option's count from one into the zero-based page: --page 3 gives 2, and without
    // the option the list starts at 0.
    const qint64 first = m_line.option(QStringLiteral("page")).value_or(QStringLiteral("1")).toLongLong() - 1;
    QList<std::shared_ptr<Guest>> listed;
    std::optional<Outcome<GetGuestsAnswer>> last;
    // One page, or every page until the service's count is reached or a page comes back empty.
    for (qint64 page = first;; ++page) {
        last = guestPage(page);
        if (!last->isAccepted())
            return report<GetGuestsAnswer>(*last, {});
        const auto received = last->accepted()->guests();
        listed += received;
        // The page is zero-based, so page + 1 pages have been covered up to here. With 45 guests
        // the third page gives 3 * 20 = 60 and ends the loop.
        if (!all || received.isEmpty() || (page + 1) * kGuestPageSize >= last->accepted()->count())
            break;
    }
    const qint64 count = last->accepted()->count();
    if (m_line.json()) {
        // As with the visits, the last page's answer is the frame and its guests are replaced by
        // all those listed.
        QJsonObject out = AnswerOutput::json(*last->answer());
        out.insert(QStringLiteral("guests"), AnswerOutput::json(listed));
        printJson(out);
        return success;
    }
    QString text;
    for (const auto& g : listed)
        text += guestLine(*g) + u'\n';
    if (listed.isEmpty())
        text += tr("Гостей нет") + u'\n';
    const qint64 from = first * kGuestPageSize;
    // A range is shown only for a single page with guests on it. With 45 guests, --page 2 has from
    // = 20 and prints 21–40 of 45, followed by a hint for page 3, which is first + 2 because first
    // counts from zero. On --page 3 the range is 41–45 and the hint is left out.
    if (all || listed.isEmpty())
        text += tr("Всего гостей: %1").arg(count);
    else
        text += tr("Показаны %1–%2 из %3").arg(from + 1).arg(from + listed.size()).arg(count);
    if (!all && from + listed.size() < count)
        text += tr("; дальше: --page %1, все: --all").arg(first + 2);
    print(text);
    return success;
}

int CommandRunner::guestAdd()
{
    auto guest = std::make_shared<Guest>();
    guest->setName(m_line.operands().at(0));
    guest->setCarNumber(normalisedNumber(m_line.operands().at(1)));
    return ask<CreateGuestAnswer>(
        std::make_shared<CreateGuestQuestion>(guest), Exchange::Check::validate,
        [guest](const CreateGuestAnswer& a) -> QString {
            // An ID of 0 means that the answer did not bring back a usable record, so the guest
            // that was sent is printed instead.
            const Guest& shown = a.guest()->ID() != 0 ? *a.guest() : *guest;
            return tr("Гость добавлен: ") + guestLine(shown);
        },
        guestsOtherText());
}

int CommandRunner::guestSet()
{
    // The values not given are the guest's as the service lists it, so the list is paged through first.
    std::shared_ptr<Guest> guest;
    // Ends when the guest is found or through one of the returns inside. The break below leaves
    // only the inner loop; the outer one stops on its own condition, so no further page is loaded
    // after a match.
    for (qint64 page = 0; !guest; ++page) {
        const Outcome<GetGuestsAnswer> loaded = guestPage(page);
        if (!loaded.isAccepted())
            return report<GetGuestsAnswer>(loaded, {});
        const auto received = loaded.accepted()->guests();
        for (const auto& g : received) {
            if (g->ID() == m_line.guestID()) {
                guest = g;
                break;
            }
        }
        // The last page is recognised without asking for one more: with exactly 20 guests, 1 * 20
        // already reaches the count after page 0. An empty page ends the search too, whatever the
        // count says.
        if (!guest && (received.isEmpty() || (page + 1) * kGuestPageSize >= loaded.accepted()->count()))
            return refuse(QStringLiteral("guestNotFound"), tr("Гость с ID %1 не найден").arg(m_line.guestID()));
    }
    // The loaded guest is changed in place and then sent whole, so everything not named on the
    // command line goes back as the service listed it. The conditions test whether the option was
    // given, not whether its value is empty.
    if (const auto name = m_line.option(QStringLiteral("name")))
        guest->setName(*name);
    if (const auto carNumber = m_line.option(QStringLiteral("car-number")))
        guest->setCarNumber(normalisedNumber(*carNumber));
    return ask<UpdateGuestAnswer>(
        std::make_shared<UpdateGuestQuestion>(guest), Exchange::Check::validate,
        [guest](const UpdateGuestAnswer&) -> QString { return tr("Гость изменён: ") + guestLine(*guest); },
        guestsOtherText());
}

// Only the ID is filled in and nothing is loaded beforehand, so an unknown guest is left for the
// service to refuse. This differs from carNumberDelete() and ruleDelete(), which look the record
// up first.
int CommandRunner::guestDelete()
{
    auto guest = std::make_shared<Guest>();
    guest->setID(m_line.guestID());
    return ask<DeleteGuestAnswer>(
        std::make_shared<DeleteGuestQuestion>(guest), Exchange::Check::none,
        [guest](const DeleteGuestAnswer&) -> QString { return tr("Гость удалён") + idText(guest->ID()); },
        deletionOtherText());
}

// The guest is only a carrier for the ID. An accepted answer without rules is a success with its
// own text, not an error.
int CommandRunner::rules()
{
    auto guest = std::make_shared<Guest>();
    guest->setID(m_line.guestID());
    return ask<GetGuestRulesAnswer>(
        std::make_shared<GetGuestsRulesQuestion>(guest), Exchange::Check::none,
        [](const GetGuestRulesAnswer& a) -> QString {
            QStringList lines;
            for (const auto& r : a.rules())
                lines.append(ruleLine(*r));
            return lines.isEmpty() ? tr("Правил нет") : lines.join(u'\n');
        },
        guestsOtherText());
}

// Dates, times and the comment are dereferenced without a test, so all five options have to be
// present when this runs. The barriers may be repeated and are therefore read with options(),
// which keeps their order.
int CommandRunner::ruleAdd()
{
    auto rule = std::make_shared<GuestRule>();
    rule->setGuestID(m_line.guestID());
    rule->setDateFrom(*m_line.option(QStringLiteral("from")));
    rule->setTimeFrom(*m_line.option(QStringLiteral("time-from")));
    rule->setDateTo(*m_line.option(QStringLiteral("to")));
    rule->setTimeTo(*m_line.option(QStringLiteral("time-to")));
    rule->setBarrierIDs(m_line.options(QStringLiteral("barrier")));
    rule->setComment(*m_line.option(QStringLiteral("comment")));
    // The question checks itself when it is built; a failed check sends nothing.
    const Outcome<CreateGuestRuleAnswer> outcome = exchange<CreateGuestRuleAnswer>(
        [rule]() -> std::shared_ptr<Question> { return std::make_shared<CreateGuestRuleQuestion>(rule); },
        Exchange::Check::none, tr("Ошибка преобразования ответа"));
    return report<CreateGuestRuleAnswer>(outcome, [](const CreateGuestRuleAnswer& a) -> QString {
        return tr("Правило добавлено: ") + ruleLine(*a.rule());
    });
}

// Can stop in two places without sending a deletion: "ruleNotFound" when this guest has no rule
// with that ID, even if another guest does, and "administratorRule" when the rule has another
// creator type than the visitor's. Both return checkFailed.
int CommandRunner::ruleDelete()
{
    // As the detail screen: only a rule the user made is deleted, so the guest's rules are loaded first.
    auto guest = std::make_shared<Guest>();
    guest->setID(m_line.guestID());
    const Outcome<GetGuestRulesAnswer> loaded = exchange<GetGuestRulesAnswer>(
        std::make_shared<GetGuestsRulesQuestion>(guest), Exchange::Check::none, guestsOtherText());
    if (!loaded.isAccepted())
        return report<GetGuestRulesAnswer>(loaded, {});
    std::shared_ptr<GuestRule> rule;
    for (const auto& r : loaded.accepted()->rules()) {
        if (r->ID() == m_line.ruleID()) {
            rule = r;
            break;
        }
    }
    if (!rule)
        return refuse(QStringLiteral("ruleNotFound"),
                      tr("Правило с ID %1 не найдено у гостя %2").arg(m_line.ruleID()).arg(m_line.guestID()));
    if (rule->creatorType() != GuestRule::visitorCreatorType())
        return refuse(QStringLiteral("administratorRule"), tr("Нельзя удалить правило созданное администратором"));
    return ask<DeleteGuestRuleAnswer>(
        std::make_shared<DeleteGuestRuleQuestion>(rule), Exchange::Check::none,
        [rule](const DeleteGuestRuleAnswer&) -> QString { return tr("Правило удалено") + idText(rule->ID()); },
        deletionOtherText());
}

// Builds one row with two spaces between the columns: ID, name, car number and the amount of
// rules. The row has no line break of its own, because it is used in lists as well as at the end
// of a sentence.
QString CommandRunner::guestLine(const Guest& guest)
{
    // The list row's texts for what is missing; names are not cut here.
    const QString name = guest.name().isEmpty() ? tr("Имя не указано") : AnswerOutput::shown(guest.name());
    const QString number = guest.carNumber().isEmpty() ? tr("Номер не указан") : normalisedNumber(guest.carNumber());
    return QString::number(guest.ID()) + QStringLiteral("  ") + name + QStringLiteral("  ") + number +
           QStringLiteral("  ") + tr("правил: %1").arg(guest.ruleInfo()->amount());
}

// Builds one row from the ID, start, end, barriers and comment, with a text in place of an empty
// time or comment. The barriers are joined with "; ". The mark at the end uses the same creator
// test as ruleDelete(), so the marked rules are those it refuses to delete.
QString CommandRunner::ruleLine(const GuestRule& rule)
{
    using S = AnswerOutput;
    const QString timeFrom = rule.timeFrom().isEmpty() ? tr("Время начала не указано") : S::shown(rule.timeFrom());
    const QString timeTo = rule.timeTo().isEmpty() ? tr("Время окончания не указано") : S::shown(rule.timeTo());
    const QString comment = rule.comment().isEmpty() ? tr("Комментарий отсутсвует") : S::shown(rule.comment());
    QString line = QString::number(rule.ID()) + QStringLiteral("  ") + S::shown(rule.dateFrom()) + u' ' + timeFrom +
                   QStringLiteral(" — ") + S::shown(rule.dateTo()) + u' ' + timeTo + QStringLiteral("  ") +
                   S::shown(rule.barriers().join(QStringLiteral("; "))) + QStringLiteral("  ") + comment;
    if (rule.creatorType() != GuestRule::visitorCreatorType())
        line += QStringLiteral("  (") + tr("администратор") + u')';
    return line;
}

// Formats the profile as text, with the identifiers that other commands take as operands: the car
// number's ID, and both the ID and the UID of each barrier. Values from the service go through
// shown() one by one before they are put into a line.
QString CommandRunner::profileText(const Visitor& visitor)
{
    using S = AnswerOutput;
    QString out = tr("ФИО") + QStringLiteral(": ") + S::shown(visitor.name()) + u'\n' + tr("Номер телефона") +
                  QStringLiteral(": ") + S::shown(PhoneMask::phone(visitor.phone())) + u'\n' +
                  QStringLiteral("E-mail: ") + S::shown(visitor.email()) + u'\n';
    out += tr("Номера авто") + QStringLiteral(":\n");
    for (const auto& c : visitor.carNumbers())
        out += QStringLiteral("  ") + QString::number(c->ID()) + QStringLiteral("  ") + S::shown(c->number()) + u'\n';
    out += tr("Шлагбаумы (ID для rule add --barrier, UID для open)") + QStringLiteral(":\n");
    for (const auto& d : visitor.barriers()) {
        const QString name = d->name().isEmpty() ? tr("Имя не указано") : S::shown(d->name());
        const QString address = d->address().isEmpty() ? tr("Адрес не задан") : S::shown(d->address());
        out += QStringLiteral("  ") + QString::number(d->ID()) + QStringLiteral("  ") + S::shown(d->uid()) +
               QStringLiteral("  ") + name + QStringLiteral(" — ") + address + QStringLiteral("  (") +
               (d->isActive() ? tr("активен") : tr("неактивен")) + QStringLiteral(")\n");
    }
    // Each part above ends with a line break and print() adds one more, so the last is removed to
    // avoid an empty line at the end.
    out.chop(1);
    return out;
}

// Adds the final line break itself, so callers pass text without one. The line feed is named in
// the call because lists arrive here as text of several lines.
void CommandRunner::print(const QString& text) const
{
    // The texts of answers are shown() where they are put into a line; this keeps any other that was
    // not from reaching the terminal as a control.
    writeTo(stdout, AnswerOutput::shown(text, u"\n") + u'\n');
}

// Writes one object as a single line. jsonLine() delivers bytes already, so they go straight to
// stdout without the detour through QString and print(), and are flushed at once as in writeTo().
void CommandRunner::printJson(const QJsonObject& object) const
{
    const QByteArray line = AnswerOutput::jsonLine(object) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}
