#pragma once

// The one application object of a test program, made on first use, for tests
// that need an event loop (QCoreApplication) or icons and pixmaps
// (QGuiApplication). Lives until the program ends.

namespace testsupport {

template<typename Application>
Application &testApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    static Application application(argc, argv);
    return application;
}

} // namespace testsupport
