#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's diagnostic log: one plain message per line, written to the
// standard error stream and to the system log. Never shown to the user.
void log(const QString &line);

// While an instance lives, log lines are also collected by it (for tests and
// diagnostic tools). Instances nest; each sees the lines written in its lifetime.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    void clear();
};

} // namespace platform
