#include "cli/CommandRunner.h"
#include "kit/UrlSession.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrova-cli"));
    const int status = CommandRunner::main(QCoreApplication::arguments());
    kit::UrlSession::shared().shutdown(); // no network thread left running into the exit handlers
    return status;
}
