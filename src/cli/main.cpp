#include "cli/CommandRunner.h"
#include "kit/UrlSession.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrova-cli"));
    // Every command waits for its answers: the network's work stays on this thread, no hop to another.
    kit::UrlSession::shared().useCurrentThread();
    const int status = CommandRunner::main(QCoreApplication::arguments());
    kit::UrlSession::shared().shutdown(); // no network thread left running into the exit handlers
    return status;
}
