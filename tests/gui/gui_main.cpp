// The test program's main: one QApplication and one running toolkit for all
// tests, as the program has them; each test cleans up its own windows.
#include <QApplication>

#include <gtest/gtest.h>

#include "gui_fixture.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    quillon::testing::open_program();
    return RUN_ALL_TESTS();
}
