/*
 * Sets the application up, shows its main window and returns the event loop's result as the exit
 * code.
 */
#include "ApplicationIdentity.h"
#include "MainWindowLayout.h"
#include "platform/PictureMemory.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    platform::keepPictureMemoryForReuse();
    QApplication application(argc, argv);
    setApplicationIdentity();
    MainWindowLayout layout;
    layout.window().show();
    return application.exec();
}
