// The main of every test program but the desktop program's own.
#include <gtest/gtest.h>

#include "support/private_home.h"

int main(int argc, char** argv) {
    quillon::testing::PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
