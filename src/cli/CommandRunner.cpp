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
#include "profile/ResetPasswordAnswer.h"
#include "profile/ResetPasswordQuestion.h"
#include "profile/UpdateCarNumberAnswer.h"
#include "profile/UpdateCarNumberQuestion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdio>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("kestrova-cli", text);
}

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

} // namespace

int CommandRunner::main(const QStringList& arguments)
{
    const CommandLine line(arguments);
    if (line.command() == CommandLine::Command::help) {
        writeTo(stdout, CommandLine::helpText());
        return success;
    }
    if (line.command() == CommandLine::Command::none) {
        writeTo(stderr, QStringLiteral("kestrova-cli: ") + line.error() + u'\n'
                            + tr("Подробнее: kestrova-cli --help") + u'\n');
        return usageError;
    }
    QStringList configArguments{arguments.value(0)};
    if (!line.configFile().isEmpty())
        configArguments << QStringLiteral("--config") << line.configFile();
    QString error;
    if (!Configuration::current().loadFromArguments(configArguments, &error)) {
        writeTo(stderr, QStringLiteral("kestrova-cli: ") + error + u'\n');
        return usageError;
    }
    installAnswerTable(Connector::shared());
    return CommandRunner(line).run();
}

CommandRunner::CommandRunner(const CommandLine& commandLine) : m_line(commandLine) {}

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
    case CommandLine::Command::visits:
        return visits();
    case CommandLine::Command::help:
    case CommandLine::Command::none:
        break;
    }
    return usageError;
}

template <class A>
Outcome<A> CommandRunner::exchange(std::shared_ptr<Question> question, Exchange::Check check, const QString& otherText)
{
    std::optional<Outcome<A>> outcome;
    QEventLoop loop;
    // The outcome comes on the network thread (or at once, when nothing was sent); it is taken over
    // on this one.
    Exchange::ask<A>([&question] { return std::move(question); }, check, otherText,
                     [&outcome, &loop](Outcome<A> result) {
                         kit::DispatchQueue::main().async([&outcome, &loop, result] {
                             outcome = result;
                             loop.quit();
                         });
                     });
    loop.exec();
    return *outcome;
}

template <class A>
int CommandRunner::ask(std::shared_ptr<Question> question, Exchange::Check check,
                       const std::function<QString(const A&)>& successText, const QString& otherText)
{
    return report(exchange<A>(std::move(question), check, otherText), successText);
}

template <class A>
int CommandRunner::report(const Outcome<A>& outcome, const std::function<QString(const A&)>& successText)
{
    if (outcome.kind() == Outcome<A>::Kind::notSent)
        return refuse(*outcome.error());
    if (m_line.json())
        printJson(AnswerOutput::json(*outcome.answer()));
    else
        print(outcome.isAccepted() ? successText(*outcome.accepted()) : outcome.message());
    return outcome.isAccepted() ? success : refused;
}

int CommandRunner::refuse(const KestrovaException& error)
{
    return refuse(QString::fromLatin1(error.name()), error.message());
}

int CommandRunner::refuse(const QString& errorName, const QString& message)
{
    if (m_line.json())
        printJson({{QStringLiteral("error"), errorName}, {QStringLiteral("message"), message}});
    else
        print(message);
    return checkFailed;
}

int CommandRunner::signIn()
{
    const std::optional<QString> password = PasswordReader::read(tr("Пароль: "));
    if (!password) {
        writeTo(stderr, QStringLiteral("kestrova-cli: ") + tr("пароль не прочитан: длиннее 4096 байт или не в UTF-8")
                            + u'\n');
        return usageError;
    }
    auto question = std::make_shared<AuthorizationQuestion>(m_line.operands().first(), *password);
    // The connector stores the session of a successful answer before it is handed back here.
    return ask<AuthorizationAnswer>(
        std::move(question), Exchange::Check::validate,
        [](const AuthorizationAnswer& a) -> QString {
            return a.userName().isEmpty() ? tr("Вход выполнен") : tr("Вход выполнен: ") + a.userName();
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

int CommandRunner::open()
{
    return ask<OpenBarrierAnswer>(
        std::make_shared<OpenBarrierQuestion>(m_line.operands().first()), Exchange::Check::validate,
        [](const OpenBarrierAnswer&) -> QString { return tr("Шлагбаум получил команду на открытие"); },
        tr("Шлагбаум недоступен"));
}

int CommandRunner::carNumberAdd()
{
    auto record = std::make_shared<CarNumber>(true);
    record->setNumber(normalisedNumber(m_line.operands().first()));
    const QString sent = record->number();
    return ask<CreateCarNumberAnswer>(
        std::make_shared<CreateCarNumberQuestion>(record), Exchange::Check::validate,
        [sent](const CreateCarNumberAnswer& a) -> QString {
            const auto created = a.carNumber();
            if (created->ID() == 0 && created->number().isEmpty())
                return tr("Номер добавлен: ") + sent;
            return tr("Номер добавлен: ") + created->number() + QStringLiteral(" (ID ") + QString::number(created->ID())
                + u')';
        },
        tr("Неизвестная ошибка"));
}

int CommandRunner::carNumberSet()
{
    auto record = std::make_shared<CarNumber>();
    record->setID(m_line.carNumberID());
    record->setNumber(normalisedNumber(m_line.operands().at(1)));
    return ask<UpdateCarNumberAnswer>(
        std::make_shared<UpdateCarNumberQuestion>(record), Exchange::Check::validate,
        [record](const UpdateCarNumberAnswer&) -> QString {
            return tr("Номер изменён: ") + record->number() + QStringLiteral(" (ID ") + QString::number(record->ID())
                + u')';
        },
        tr("Неизвестная ошибка"));
}

int CommandRunner::carNumberDelete()
{
    // A deletion carries the record as the profile holds it (its check needs the number), so the
    // profile is loaded first.
    const Outcome<GetProfileAnswer> loaded =
        exchange<GetProfileAnswer>(std::make_shared<GetProfileQuestion>(), Exchange::Check::none, tr("Неизвестная ошибка"));
    if (!loaded.isAccepted())
        return report<GetProfileAnswer>(loaded, {});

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
            return tr("Номер удалён: ") + record->number() + QStringLiteral(" (ID ") + QString::number(record->ID())
                + u')';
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

int CommandRunner::visits()
{
    const CommandLine::VisitsOptions& options = m_line.visits();
    // The same record the journal screen sends from: the last week, twenty a page, unless told otherwise.
    auto filters = std::make_shared<Filters>();
    if (options.from)
        filters->setDateFrom(options.from->toString(QStringLiteral("yyyy-MM-dd")));
    if (options.to)
        filters->setDateTo(options.to->toString(QStringLiteral("yyyy-MM-dd")));
    filters->setDeviceIDs(options.deviceIDs);
    if (options.directionOut) {
        filters->setDirectionOut(*options.directionOut);
        filters->setDirectionInput(!*options.directionOut);
    }
    filters->setSourceApp(options.source == QStringLiteral("app"));
    filters->setSourceBarrier(options.source == QStringLiteral("barrier"));
    filters->setLimit(options.limit);

    QList<std::shared_ptr<Visit>> collected;
    std::shared_ptr<GetVisitsAnswer> last;
    qint64 count = 0;
    for (qint64 offset = 0;; offset += options.limit) {
        filters->setOffset(offset);
        std::shared_ptr<Question> question;
        try {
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
        if (!options.all || last->visits().isEmpty() || offset + options.limit >= count)
            break;
    }

    QHash<const Visit*, QString> files;
    if (!options.photoDir.isEmpty() && !savePhotos(collected, files))
        return refused;

    switch (options.format) {
    case CommandLine::VisitsOptions::Format::json: {
        QJsonObject out = AnswerOutput::json(*last);
        QJsonArray list;
        for (const auto& v : collected) {
            QJsonObject record = AnswerOutput::json(*v);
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
        writeTo(stdout, VisitExport::csv(collected, options.photoDir.isEmpty() ? nullptr : &files));
        break;
    case CommandLine::VisitsOptions::Format::table:
        print(VisitExport::table(collected, count));
        break;
    }
    return success;
}

bool CommandRunner::savePhotos(const QList<std::shared_ptr<Visit>>& visits, QHash<const Visit*, QString>& files) const
{
    const QDir folder(m_line.visits().photoDir);
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        writeTo(stderr, QStringLiteral("kestrova-cli: ") + tr("папку не создать: ") + folder.path() + u'\n');
        return false;
    }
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
            writeTo(stderr, QStringLiteral("kestrova-cli: ") + tr("фотография не получена: ") + url->toString() + u'\n');
            continue;
        }
        const QString name = VisitExport::photoFileName(*v, taken, folder);
        QSaveFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(*body) != body->size() || !file.commit()) {
            writeTo(stderr, QStringLiteral("kestrova-cli: ") + tr("файл не записан: ") + folder.filePath(name) + u'\n');
            continue;
        }
        files.insert(v.get(), name);
    }
    return true;
}

QString CommandRunner::profileText(const Visitor& visitor)
{
    QString out = tr("ФИО") + QStringLiteral(": ") + visitor.name() + u'\n' + tr("Номер телефона")
        + QStringLiteral(": ") + visitor.phone() + u'\n' + QStringLiteral("E-mail: ") + visitor.email() + u'\n';
    out += tr("Номера авто") + QStringLiteral(":\n");
    for (const auto& c : visitor.carNumbers())
        out += QStringLiteral("  ") + QString::number(c->ID()) + QStringLiteral("  ") + c->number() + u'\n';
    out += tr("Шлагбаумы") + QStringLiteral(":\n");
    for (const auto& d : visitor.barriers()) {
        const QString name = d->name().isEmpty() ? tr("Имя не указано") : d->name();
        const QString address = d->address().isEmpty() ? tr("Адрес не задан") : d->address();
        out += QStringLiteral("  ") + d->uid() + QStringLiteral("  ") + name + QStringLiteral(" — ") + address
            + QStringLiteral("  (") + (d->isActive() ? tr("активен") : tr("неактивен")) + QStringLiteral(")\n");
    }
    out.chop(1);
    return out;
}

void CommandRunner::print(const QString& text) const
{
    writeTo(stdout, text + u'\n');
}

void CommandRunner::printJson(const QJsonObject& object) const
{
    writeTo(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n');
}
