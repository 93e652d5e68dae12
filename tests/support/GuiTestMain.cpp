// The main of the tests that need a QApplication: widgets, input events,
// drawing. Linked in place of GoogleTest's own main.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
