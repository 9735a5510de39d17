// kestrova-admin-panel: the phone-shaped client of the barrier access-control service.
#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "app/MainStoryboard.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "kit/UrlSession.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>

namespace {

struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
    QCommandLineOption config{QStringLiteral("config"), QString(), QStringLiteral("FILE")};
    QCommandLineOption quitWhenShown{QStringLiteral("quit-when-shown")};

    void addTo(QCommandLineParser& parser) const
    {
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(config);
        parser.addOption(quitWhenShown);
    }
};

// Qt's own help text is in English; this one is the program's.
QString helpText()
{
    return QCoreApplication::translate(
               "main", "Использование: kestrova-admin-panel [ПАРАМЕТРЫ]\n"
                       "Кестрова: шлагбаумы, гости и журнал проездов вашей учётной записи.\n"
                       "\n"
                       "Параметры:\n"
                       "  -h, --help           показать эту справку и выйти\n"
                       "  -v, --version        показать версию и выйти\n"
                       "  --config ФАЙЛ        взять адрес службы, её открытый ключ и сертификат центра\n"
                       "                       сертификации из ФАЙЛА (JSON); без него - файл из переменной\n"
                       "                       KESTROVA_CONFIG, а без неё - %1\n"
                       "                       (при первом запуске программа предложит выбрать этот файл)\n"
                       "  --quit-when-shown    выйти, как только нарисован первый экран (для замеров запуска)\n")
        .arg(Configuration::userFile());
}

// Reads the options; --help and --version are answered here, before the window system is touched,
// so they also work without a display. Returns the exit status when the program is to end now.
std::optional<int> answerArguments(const QStringList& arguments, QCommandLineParser& parser, const Options& options)
{
    options.addTo(parser);
    if (!parser.parse(arguments)) {
        // Qt's own reasons are in English; the only ones it gives here are these two.
        const QStringList unknown = parser.unknownOptionNames();
        const QString why = unknown.isEmpty()
                                ? QCoreApplication::translate("main", "после --config нужно имя файла")
                                : QCoreApplication::translate("main", "неизвестный параметр: %1").arg(unknown.first());
        std::fprintf(stderr, "kestrova-admin-panel: %s\n%s\n", qPrintable(why),
                     qPrintable(QCoreApplication::translate("main", "Подробнее: kestrova-admin-panel --help")));
        return 64;
    }
    if (parser.isSet(options.help)) {
        std::fputs(qPrintable(helpText()), stdout);
        return 0;
    }
    if (parser.isSet(options.version)) {
        std::fputs(qPrintable(QCoreApplication::translate(
                                  "main", "kestrova-admin-panel %1 — панель жильца службы доступа «Кестрова»\n")
                                  .arg(QStringLiteral(KESTROVA_VERSION))),
                   stdout);
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options;
    QCommandLineParser parser;
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        if (const std::optional<int> status = answerArguments(arguments, parser, options))
            return *status;
    }

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("KestrovaAdminPanel"));

    // A file named on the command line or by KESTROVA_CONFIG must be usable; without one, the user's
    // configuration is read, and when that is missing or unusable the first-start screen asks for one.
    QString error;
    QString firstStart;
    const QString named = Configuration::chosenFile(parser.value(options.config));
    if (!named.isEmpty()) {
        if (!Configuration::current().loadFile(named, &error)) {
            std::fprintf(stderr, "kestrova-admin-panel: %s\n", qPrintable(error));
            return 2;
        }
    } else if (!Configuration::current().loadUserFile(&firstStart)) {
        std::fprintf(stderr, "kestrova-admin-panel: %s\n", qPrintable(firstStart));
    }

    installAnswerTable(Connector::shared());
    MainStoryboard::registerScreens();

    AppDelegate delegate;
    AppLauncher launcher(delegate);
    launcher.setFirstStart(firstStart);
    if (!launcher.launch()) {
        std::fputs("kestrova-admin-panel: the first screen could not be shown\n", stderr);
        return 1;
    }
    delegate.setWindow(launcher.window());
    if (parser.isSet(options.quitWhenShown))
        launcher.quitWhenShown();
    const int status = app.exec();
    kit::UrlSession::shared().shutdown(); // no network thread left running into the exit handlers
    return status;
}
