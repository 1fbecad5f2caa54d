// The program as the desktop starts it: its version, and its windows on a
// high-density screen (Qt's scale factor 2), run as a separate process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui_fixture.h"
#include "program_run.h"
#include "resources/resources.h"
#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

namespace {

using quillon::testing::ProgramRun;

ProgramRun run_program(const std::string& cmd) {
    return quillon::testing::run_command(cmd);
}

TEST(DesktopProgram, VersionExitsWithoutStarting) {
    ProgramRun r =
        run_program("QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR "/quillon --version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "quillon (Quillon) 1.0.0\n");
}

// Usage errors end the program before it needs a display, as vlx does.
TEST(DesktopProgram, UsageErrorsExitWithCodeTwo) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--foo", "quillon: unknown option '--foo'\nTry 'quillon --help'.\n"},
        {"--script", "quillon: --script needs a FILE\nTry 'quillon --help'.\n"},
        {"book.vlx -x", "quillon: unknown option '-x'\nTry 'quillon --help'.\n"},
        {"--script a --script b", "quillon: --script given twice\nTry 'quillon --help'.\n"},
    };
    for (const Case& c : cases) {
        ProgramRun r = run_program(
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " QUILLON_BINARY_DIR "/quillon " +
            std::string(c.args) + " 2>&1");
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_EQ(r.out, c.message) << c.args;
    }
    ProgramRun help = run_program(QUILLON_BINARY_DIR "/quillon --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: quillon", 0), 0u) << help.out;
}

// The entry window of the demo book's "kern", shot at `scale`.
QImage entry_shot(const std::string& scale) {
    auto dir = std::filesystem::temp_directory_path() / ("quillon-dpr-" + scale);
    std::filesystem::create_directories(dir);
    auto shot = dir / "entry.png";
    std::filesystem::remove(shot);
    std::ofstream(dir / "script.txt")
        << "type kern\nkey Enter\nwait 100\nshot entry:0 " << shot.string() << "\n";
    ProgramRun r = run_program(
        "cd " + dir.string() + " && QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=" + scale +
        " " QUILLON_BINARY_DIR "/quillon --script script.txt " QUILLON_BINARY_DIR
        "/demo.vlx 2>/dev/null");
    EXPECT_EQ(r.exitCode, 0);
    return QImage(QString::fromStdString(shot.string()));
}

// True when some aligned 2x2 block of the text area holds two colours:
// detail finer than a client pixel, which an image drawn at client
// resolution and blown up never has. The shot holds the frame, title bar
// and scroll bar too, which Qt draws sharp in any case, so only the middle
// of the window is looked at.
bool has_device_pixel_detail(const QImage& img) {
    const int top = img.height() / 3 & ~1, bottom = img.height() * 9 / 10;
    const int left = img.width() / 10 & ~1, right = img.width() * 3 / 4;
    for (int y = top; y + 1 < bottom; y += 2) {
        for (int x = left; x + 1 < right; x += 2) {
            QRgb c = img.pixel(x, y);
            if (img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c ||
                img.pixel(x + 1, y + 1) != c) {
                return true;
            }
        }
    }
    return false;
}

TEST(DesktopProgram, WindowsAreDrawnAtTheScreensPixelDensity) {
    QImage one = entry_shot("1");
    QImage two = entry_shot("2");
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(two.size(), one.size() * 2);
    EXPECT_TRUE(has_device_pixel_detail(two));
}

// Runs at a device pixel ratio of 2 only: the test below starts this test
// program again with Qt's scale factor 2.
TEST(HighDensity, ProgressBarIsDrawnInDevicePixels) {
    if (qGuiApp->devicePixelRatio() != 2) {
        GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    }
    auto bar = quillon::load_bitmap("progress1");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->width(), 180);
    EXPECT_EQ(bar->height(), 20);
    quillon::tk::WindowStyle style;
    quillon::tk::Win w =
        quillon::tk::create_document_window(quillon::tk::Rect{10, 10, 110, 260}, "bar", style);
    ASSERT_NE(w, nullptr);
    quillon::testing::pump();
    quillon::tk::set_draw_target(w);
    quillon::tk::draw_bitmap(*bar, quillon::tk::Rect{0, 0, 20, 165}, 17, 40);
    // Bar row 10 starts at device row 80 + 20; its second device row has
    // stripe edges at odd device columns, which a bar blown up from client
    // pixels cannot have.
    const QImage& img = w->image;
    ASSERT_EQ(img.devicePixelRatio(), 2);
    const int row = 2 * 40 + 21;
    bool oddEdge = false;
    for (int x = 2 * 17 + 1; x < 2 * (17 + 165); x += 2) {
        oddEdge = oddEdge || img.pixel(x, row) != img.pixel(x - 1, row);
    }
    EXPECT_TRUE(oddEdge);
    EXPECT_EQ(img.pixel(2 * 17 + 5, 2 * 40 + 1) & 0xFFFFFF, 0x000000u);  // the edge line
    quillon::tk::destroy_window(w);
}

TEST(DesktopProgram, BitmapsAreSharpAtScaleTwo) {
    ProgramRun r = run_program("QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 /proc/" +
                               std::to_string(getpid()) + "/exe --gtest_filter=HighDensity.* 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
}

}  // namespace
