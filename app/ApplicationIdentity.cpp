#include "ApplicationIdentity.h"

#include "EnglishPlurals.h"

#include <QApplication>
#include <QIcon>

void setApplicationIdentity()
{
    // Settings in ~/.config/dupfinder/dupfinder.conf, the help copy under ~/.cache/dupfinder/.
    QApplication::setOrganizationName(QStringLiteral("dupfinder"));
    QApplication::setApplicationName(QStringLiteral("dupfinder"));
    QApplication::setApplicationDisplayName(QStringLiteral("DupFinder"));
    QApplication::setApplicationVersion(QStringLiteral(DUP_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("dupfinder"));
    // Outside a desktop session Qt looks only in the bare "hicolor" theme,
    // which has no file or folder icons; GNOME's theme fills those in.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // The installed theme icon first, so the desktop and the windows agree.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("dupfinder"), QIcon(QStringLiteral(":/dupfinder.svg"))));
    // The texts' singular and plural forms.
    EnglishPlurals::install();
}
