#include "Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <syslog.h>
#include <vector>

namespace platform {

namespace {

// Log lines come from many workers at once; one lock keeps lines whole and
// guards the list of captures. Neither is ever destroyed: workers may still
// log while the program exits.
QMutex &logMutex()
{
    static auto *const mutex = new QMutex;
    return *mutex;
}

std::map<const LogCapture *, QStringList> &captures()
{
    static auto *const map = new std::map<const LogCapture *, QStringList>;
    return *map;
}

void openSystemLog()
{
    static std::once_flag once;
    std::call_once(once, [] { openlog(nullptr, LOG_PID, LOG_USER); });
}

} // namespace

void log(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    openSystemLog();
    QMutexLocker lock(&logMutex());
    std::fprintf(stderr, "%s\n", bytes.constData());
    syslog(LOG_NOTICE, "%s", bytes.constData());
    for (auto &[capture, lines] : captures())
        lines.append(line);
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&logMutex());
    captures()[this];
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&logMutex());
    captures().erase(this);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex());
    return captures()[this];
}

void LogCapture::clear()
{
    QMutexLocker lock(&logMutex());
    captures()[this].clear();
}

} // namespace platform
