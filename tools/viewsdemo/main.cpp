// Shows the custom views on fixture data, to look at them and try them out.
//
//   viewsdemo [--empty] [--screenshot FILE]
//
// --empty starts with no folders, so the drop area shows its hint;
// --screenshot saves the window as a picture once it is on screen, and quits.

#include "DemoPictures.h"
#include "DemoWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption empty(QStringLiteral("empty"), QStringLiteral("Start with no folders."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the window to <file> and quit."), QStringLiteral("file"));
    parser.addOptions({empty, screenshot});
    parser.process(application);

    QTemporaryDir fixtures;
    if (!fixtures.isValid()) {
        std::fprintf(stderr, "Cannot make a folder for the demo pictures\n");
        return 1;
    }
    DemoWindow window(DemoPictures::writeInto(fixtures.path()), !parser.isSet(empty));
    window.resize(1200, 700);
    window.show();

    if (!parser.isSet(screenshot))
        return application.exec();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    return window.grab().save(parser.value(screenshot)) ? 0 : 1;
}
