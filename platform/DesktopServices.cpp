/*
 * Hands files, pages and icon lookups over to the desktop. Opening goes through QDesktopServices;
 * a refusal is logged and then passed to the failure reporter if one is set. Revealing a file asks
 * the file manager over D-Bus without waiting for the answer, and falls back to opening the
 * containing folder. The installed instance, the reporter and the icon table are shared without a
 * lock.
 */
#include "DesktopServices.h"

#include "platform/FileIcon.h"
#include "platform/IconTheme.h"
#include "platform/FileSystem.h"
#include "platform/FileUrl.h"
#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QHash>

namespace platform {

namespace {

DesktopServices *installed = nullptr;
DesktopServices::FailureReporter failureReporter;

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

QUrl urlForPath(const QString &path)
{
    return QUrl::fromEncoded(fileUrlFromPath(path));
}

void reportFailure(const QString &message)
{
    if (failureReporter)
        failureReporter(message);
}

bool openUrl(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    log(QStringLiteral("Unable to open [%1]").arg(url.toString()));
    return false;
}

void openContainingFolder(const QString &path)
{
    if (!openUrl(urlForPath(FileSystem::deletingLastPathComponent(path))))
        reportFailure(QStringLiteral("“%1” could not be shown in the file manager.").arg(path));
}

} // namespace

DesktopServices &DesktopServices::instance()
{
    static DesktopServices desktop;
    // An installed instance takes precedence; the built-in one stays in place, ready for when null
    // is set again.
    return installed ? *installed : desktop;
}

void DesktopServices::setInstance(DesktopServices *services)
{
    installed = services;
}

void DesktopServices::setFailureReporter(FailureReporter reporter)
{
    failureReporter = std::move(reporter);
}

void DesktopServices::openFile(const QString &path)
{
    if (!openUrl(urlForPath(path)))
        reportFailure(QStringLiteral("No application could open “%1”.").arg(path));
}

void DesktopServices::openWebPage(const QUrl &url)
{
    if (!openUrl(url))
        reportFailure(QStringLiteral("No application could open the page %1.").arg(url.toDisplayString()));
}

void DesktopServices::revealFile(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nobody to ask, so the folder is opened straight away.
    if (!bus.isConnected()) {
        openContainingFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath, kFileManagerService,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(fileUrlFromPath(path))} << QString();
    // The call is asynchronous so the GUI thread does not stall while a file manager starts. The
    // watcher has no parent and must therefore delete itself once finished.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The path is captured by value because the reply arrives after this function has returned.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher *done) {
        if (done->isError())
            openContainingFolder(path);
        done->deleteLater();
    });
}

QIcon DesktopServices::iconForFile(const QString &path)
{
    // Only the type is remembered, and entries are not removed: a path whose content later changes
    // type keeps its first icon. The icon itself is resolved from the type on each call.
    static QHash<QString, FileIcon> byPath;
    auto known = byPath.constFind(path);
    if (known == byPath.cend())
        known = byPath.insert(path, FileIcon::forFile(path));
    return IconTheme::icon(*known);
}

} // namespace platform
