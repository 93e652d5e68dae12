#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// The hand-offs to the desktop: opening files and pages with the user's
// default applications, showing a file in the file manager, and the icons
// the file manager shows. Views call the shared instance; tests install a
// subclass that records what was asked instead of launching anything.
// GUI thread only.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // What the commands that reveal a file are called on this desktop.
    static inline const QString kRevealTitle = QStringLiteral("Show in File Manager");

    static DesktopServices &instance();
    // Installs `services` (not owned) as the shared instance; null restores
    // the desktop's own.
    static void setInstance(DesktopServices *services);

    // Told in a short sentence when the desktop refuses a hand-off, so the
    // user learns that nothing will open; none (the default) only logs it.
    using FailureReporter = std::function<void(const QString &message)>;
    static void setFailureReporter(FailureReporter reporter);

    virtual void openFile(const QString &path);
    virtual void openWebPage(const QUrl &url);
    // Shows the file selected in its folder, through the file manager's
    // D-Bus interface; without one, opens the containing folder.
    virtual void revealFile(const QString &path);
    // The file's icon as the file manager shows it; a generic one when the
    // desktop has none for it. Views ask on every paint, so a path's type is
    // looked up once (GUI thread only).
    virtual QIcon iconForFile(const QString &path);
};

} // namespace platform
