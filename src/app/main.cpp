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

namespace {

// The command line in one place: the early help check and the real parse in main() both take their
// options from here, so the help text cannot drift from what is accepted.
struct Options {
    QCommandLineOption config{
        QStringLiteral("config"),
        QStringLiteral("Read the service's API host, public key and CA certificate from FILE (JSON). "
                       "Without it, the file named by KESTROVA_CONFIG is read, if that is set."),
        QStringLiteral("FILE")};
    QCommandLineOption quitWhenShown{
        QStringLiteral("quit-when-shown"),
        QStringLiteral("Quit as soon as the first screen has been drawn (for start-up measurements).")};

    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Kestrova admin panel: the barriers, guests and visits of your account."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(config);
        parser.addOption(quitWhenShown);
    }
};

// --help and --version are answered before the window system is touched, so it also works without a display.
bool printHelpIfAsked(int argc, char** argv, const Options& options)
{
    // No application object exists yet, so the arguments are decoded from the local 8-bit encoding
    // by hand.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    options.addTo(parser);
    // parse() only records errors, where process() would print them and exit. Bad options are thus
    // left for process() in main().
    parser.parse(arguments);
    // Version is tested first, so it wins when both options are given.
    if (parser.isSet(QStringLiteral("version"))) {
        // KESTROVA_VERSION has to be a string literal, as it is joined to its neighbours at
        // compile time.
        std::fputs("kestrova-admin-panel " KESTROVA_VERSION "\n", stdout);
        return true;
    }
    if (!parser.isSet(QStringLiteral("help")))
        return false;
    QString text = parser.helpText();
    // Without an application object Qt cannot know the program's name and puts this placeholder in
    // the usage line.
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("kestrova-admin-panel"));
    std::fputs(qPrintable(text), stdout);
    return true;
}

} // namespace

// Exit codes: 0 after help or version, 2 when the configuration does not load, 1 when the first
// screen cannot be shown, otherwise the event loop's status.
int main(int argc, char** argv)
{
    const Options options;
    if (printHelpIfAsked(argc, argv, options))
        return 0;

    QApplication app(argc, argv);
    // Qt derives settings and data paths from these names, so they are set before anything is
    // loaded.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("KestrovaAdminPanel"));

    QCommandLineParser parser;
    options.addTo(parser);
    // Prints a message and exits the process on an unknown option.
    parser.process(app);

    QString error;
    // Without --config the value is an empty string, and load() gets that.
    if (!Configuration::current().load(parser.value(options.config), &error)) {
        std::fprintf(stderr, "kestrova-admin-panel: %s\n", qPrintable(error));
        return 2;
    }

    // The answer table and the screens are set up before launch, because the first screen may move
    // on at once when a session is stored.
    installAnswerTable(Connector::shared());
    MainStoryboard::registerScreens();

    // Both objects are declared after app and so are destroyed before it.
    AppDelegate delegate;
    AppLauncher launcher(delegate);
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
