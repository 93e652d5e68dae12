// Shows the custom views on fixture data, to look at them and try them out.
//
//   viewsdemo [--empty] [--icons] [--screenshot FILE]
//
// --empty starts with no folders and no groups, so the drop area and the
// group list show their hints;
// --icons switches the picture list to its icon mode once on screen;
// --screenshot saves the window as a picture once it is on screen, and quits.

#include "DemoPictures.h"
#include "DemoWindow.h"

#include <QApplication>
#include <QIcon>
#include <QCommandLineParser>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // As the application does: file and folder icons from GNOME's theme when
    // no desktop session names one.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption empty(QStringLiteral("empty"), QStringLiteral("Start with no folders and no groups."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the window to <file> and quit."), QStringLiteral("file"));
    const QCommandLineOption icons(QStringLiteral("icons"), QStringLiteral("Show the pictures as icons."));
    parser.addOptions({empty, icons, screenshot});
    parser.process(application);

    QTemporaryDir fixtures;
    if (!fixtures.isValid()) {
        std::fprintf(stderr, "Cannot make a folder for the demo pictures\n");
        return 1;
    }
    DemoWindow window(DemoPictures::writeInto(fixtures.path()), !parser.isSet(empty));
    window.resize(1500, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    if (parser.isSet(icons))
        window.showPicturesAsIcons();

    if (!parser.isSet(screenshot))
        return application.exec();
    return window.grab().save(parser.value(screenshot)) ? 0 : 1;
}
