// Start-up time of the app against a bare Qt Widgets window with one text field, and against a
// bare QWidget window alone.
//
// Each round starts the three programs as new processes, one after the other (the order rotates),
// and times each from the start of the process until it has ended by itself: the app with
// --quit-when-shown (no stored session, so the first screen is the sign-in screen), the bare
// windows once they have drawn their first frame. Prints the medians, the median of the per-round
// ratios against each yardstick, and as its last line "ratio app/bare window: X", the ratio
// against the window with the text field. The app is timed twice a round: without a configuration,
// and with --config naming a file with the service's key and an extra CA, as `make run` starts it.
#include "TestCrypto.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef KESTROVA_APP_EXE
#error "KESTROVA_APP_EXE must name the application"
#endif
#ifndef KESTROVA_BARE_EXE
#error "KESTROVA_BARE_EXE must name the bare window program"
#endif

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Milliseconds from start to exit, or a negative value when the program failed.
double timeRun(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Output is kept and shown only when the run fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        std::fprintf(stderr, "%s did not start or did not quit\n", qPrintable(program));
        return -1;
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), process.readAll().constData());
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = 21;

    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("KESTROVA_CONFIG"));
    // A defaults file of its own: no stored session, so the app opens on the sign-in screen.
    env.insert(QStringLiteral("KESTROVA_DEFAULTS_FILE"), dir.filePath(QStringLiteral("defaults.conf")));

    // KESTROVA_APP=PATH times another build of the app the same way.
    const QString appExe = qEnvironmentVariableIsEmpty("KESTROVA_APP") ? QStringLiteral(KESTROVA_APP_EXE)
                                                                       : qEnvironmentVariable("KESTROVA_APP");
    const QString bareExe = QStringLiteral(KESTROVA_BARE_EXE);
    const QStringList appArgs{QStringLiteral("--quit-when-shown")};

    // A configuration as the stand-in service writes it: host, public key, extra CA.
    const QString configFile = dir.filePath(QStringLiteral("client.json"));
    {
        const TestSigningKey key;
        const TestTls tls = TestTls::make();
        QFile f(configFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("api_host"), QStringLiteral("127.0.0.1:8443")},
                                          {QStringLiteral("public_key_pem"), key.publicKeyPEM()},
                                          {QStringLiteral("ca_certificate_pem"), QString::fromLatin1(tls.ca.toPem())}})
                    .toJson());
    }
    const QStringList configArgs{QStringLiteral("--config"), configFile, QStringLiteral("--quit-when-shown")};

    // One warm-up run of each (disk cache, font cache), not counted.
    const QStringList emptyArgs{QStringLiteral("--empty")};
    if (timeRun(appExe, appArgs, env) < 0 || timeRun(appExe, configArgs, env) < 0 || timeRun(bareExe, {}, env) < 0 ||
        timeRun(bareExe, emptyArgs, env) < 0) {
        std::fprintf(stderr, "startup: a program did not start and quit by itself\n");
        return 1;
    }

    std::vector<double> appTimes, configTimes, bareTimes, emptyTimes, ratios, emptyRatios, configRatios;
    for (int i = 0; i < rounds; ++i) {
        double a = 0;
        double c = 0;
        double b = 0;
        double e = 0;
        for (int k = 0; k < 4; ++k) {
            switch ((i + k) % 4) {
            case 0:
                a = timeRun(appExe, appArgs, env);
                break;
            case 1:
                c = timeRun(appExe, configArgs, env);
                break;
            case 2:
                b = timeRun(bareExe, {}, env);
                break;
            default:
                e = timeRun(bareExe, emptyArgs, env);
                break;
            }
        }
        if (a < 0 || c < 0 || b < 0 || e < 0) {
            std::fprintf(stderr, "startup: round %d failed\n", i + 1);
            return 1;
        }
        appTimes.push_back(a);
        configTimes.push_back(c);
        configRatios.push_back(c / e);
        bareTimes.push_back(b);
        emptyTimes.push_back(e);
        ratios.push_back(a / b);
        emptyRatios.push_back(a / e);
    }
    std::printf("rounds: %d\n", rounds);
    std::printf("app to sign-in screen and exit: %.1f ms (median)\n", median(appTimes));
    std::printf("app with --config (key and extra CA): %.1f ms (median)\n", median(configTimes));
    std::printf("bare window with one text field: %.1f ms (median)\n", median(bareTimes));
    std::printf("bare QWidget window: %.1f ms (median)\n", median(emptyTimes));
    std::printf("ratio app/bare QWidget window: %.3f (goal <= 1.5)\n", median(emptyRatios));
    std::printf("ratio app with --config/bare QWidget window: %.3f (goal <= 1.5)\n", median(configRatios));
    std::printf("ratio app/bare window: %.3f\n", median(ratios));
    return 0;
}
