#pragma once

#include <QString>
#include <functional>

namespace kit {

// The system log (syslog). Tests may add a sink to see the lines written.
class Log {
public:
    static void write(const QString& line);
    // Installs an extra receiver of every line (nullptr removes it).
    static void setSink(std::function<void(const QString&)> sink);
};

} // namespace kit
