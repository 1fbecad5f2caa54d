// The program as the desktop starts it: its version, and its windows on a
// high-density screen (Qt's scale factor 2), run as a separate process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

ProgramRun run_program(const std::string& cmd) {
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
        r.out.append(buf, n);
    }
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(DesktopProgram, VersionExitsWithoutStarting) {
    ProgramRun r =
        run_program("QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR "/quillon --version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "quillon (Quillon) 1.0.0\n");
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

}  // namespace
