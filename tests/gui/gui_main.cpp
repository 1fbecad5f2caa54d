// The test program's main: one QApplication and one running toolkit for all
// tests, as the program has them; each test cleans up its own windows. The
// program, and every program a test starts, lives in a home of its own.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "gui_fixture.h"
#include "support/private_home.h"
#include "toolkit/app.h"

int main(int argc, char** argv) {
    quillon::testing::PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs this program at build time, without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    quillon::testing::open_program();
    int result = RUN_ALL_TESTS();
    quillon::tk::close_application();
    return result;
}
