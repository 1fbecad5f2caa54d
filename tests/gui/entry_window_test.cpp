// The entry window driven through the toolkit: creation beside the index
// window, refilling, Close and showing again, painting, the mouse and keys
// through Qt's event path, scrolling, resizing, font changes, the dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "book_files.h"
#include "bookdata/book_file.h"
#include "bookdata/book_writer.h"
#include "bookdata/byte_source.h"
#include "bookdata/text_section.h"
#include "entryview/core/entry_history.h"
#include "entryview/core/entry_view.h"
#include "entryview/core/text_model.h"
#include "entryview/entry_commands.h"
#include "entryview/entry_script.h"
#include "entryview/entry_window.h"
#include "entryview/entry_window_internal.h"
#include "gui_fixture.h"
#include "indexview/index_window.h"
#include "program_run.h"
#include "shell/book_view.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/app.h"
#include "toolkit/automation.h"
#include "toolkit/dialog.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

std::string long_entry() {
    std::string t;
    for (int i = 0; i < 60; ++i)
        t += "\x1b"
             "Aline " +
             std::to_string(i) + " of a long entry";
    return t;
}

// A small book: entry 0 "alpha" has a wrapped first line of style 8 and a
// magenta stretch, entry 1 "beta" is sixty lines long.
const fs::path& book_path() {
    static const fs::path path = [] {
        BookInfo info;
        info.title = "Test Book/A";
        info.labels[1] = "Pron.";
        info.labels[8] = "n.";
        info.doubleRule = true;
        std::vector<BookEntry> entries = {
            {"alpha",
             "\x1b"
             "Afirst line of alpha, with enough words to wrap at the window's edge"
             "\x1b:second {line} here"},
            {"beta", long_entry()},
            {"gamma", "\x1b:short"},
        };
        auto bytes = write_book(info, entries, BookWriterOptions{});
        EXPECT_TRUE(bytes) << bytes.status().message();
        fs::path p = test_dir("entry") / "entry-window-test.vlx";
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.value().data()),
                   static_cast<std::streamsize>(bytes.value().size()));
        return p;
    }();
    return path;
}

class EntryWindowTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Only the entry window's parts: the index window here is a probe.
        shell_parts().entryBookWindow = entry_book_window;
        register_script_target("entry", entry_script_target);
        register_dump_field("entries", entries_json);
        configDir = test_dir("entry-config");
        fs::remove(configDir / "velmor.ini");
        setenv("QUILLON_CONFIG_DIR", configDir.c_str(), 1);

        Probe& index = make_document(kIndexWindow, "Test Book/A");
        tk::move_window(index.win, tk::Rect{10, 10, 410, 310});
        auto& slot = shell().books[0];
        slot = std::make_unique<BookRecord>();
        slot->indexWindow = index.win;
        slot->title = "Test Book/A";

        const std::string path = book().string();
        Result<BookHeader> header = read_book_header(path);
        ASSERT_TRUE(header);
        view.book = slot.get();
        view.indexWindow = index.win;
        view.index = index_open(path, header.value().indexOffset);
        auto text = text_open(path, header.value().textOffset, header.value().swapped);
        ASSERT_TRUE(text);
        view.entryText = std::move(text.value());
        auto info = info_load(path, header.value().infoOffset, header.value().swapped);
        ASSERT_TRUE(info);
        view.infoBlock = std::make_unique<InfoBlock>(std::move(info.value()));
        ASSERT_TRUE(view.index);
    }
    virtual fs::path book() const { return book_path(); }
    void TearDown() override {
        if (view.entryWindow != nullptr)
            entry_window_close(view.entryWindow);
        unsetenv("QUILLON_CONFIG_DIR");
        GuiTest::TearDown();
    }

    tk::Win open(int entry) {
        tk::Win w = entry_window_create(view, entry);
        pump();
        return w;
    }
    EntryView& ev() { return entry_window_of(view.entryWindow)->state.view; }
    // Client point of the middle of byte `offset` of run `run`.
    tk::Point point_of(int run, int offset) {
        const EntryView& v = ev();
        const LinePoint p = position_to_point(v, text_position(run, offset), false);
        const int w = v.metrics->text_width(v.run_bytes(run).substr(offset, 1));
        return {(p.line - v.topLine) * v.lineHeight + v.lineHeight / 2, p.x + w / 2};
    }
    void mouse(tk::MouseAction a, tk::Point p, bool shift = false) {
        tk::send_mouse(view.entryWindow, a, p.h, p.v, shift, false);
        pump();
    }
    void key(int vk, bool shift = false, bool control = false) {
        tk::send_key(vk, shift, control, false);
        pump();
    }
    std::string selection() { return entry_selected_text(view.entryWindow, 1000); }

    BookView view;
    fs::path configDir;
};

TEST_F(EntryWindowTest, OpensBesideTheIndexWindowWithTheBookAndHeadwordInItsTitle) {
    tk::Win w = open(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(view.entryWindow, w);
    const tk::Rect r = tk::outer_rect(view.indexWindow);
    EXPECT_EQ(tk::outer_rect(w), (tk::Rect{r.top, r.right + 8, r.bottom, 2 * r.right - r.left}));
    EXPECT_EQ(tk::title(w), "Test Book: alpha");
    EXPECT_EQ(tk::focus_window(), w);
    EXPECT_EQ(entry_window_shown_entry(w), 0);
    EXPECT_EQ(selection(), "first");
    EXPECT_EQ(entry_book_window(w), view.indexWindow);
    EXPECT_EQ(entry_book_window(view.indexWindow), nullptr);
    const EntryView& v = ev();
    EXPECT_GT(v.lineCount, 2);  // the first text line wraps
    EXPECT_TRUE(v.doubleRule);
}

TEST_F(EntryWindowTest, SavedPlacementReplacesOnlyTheSidesItHolds) {
    std::ofstream(configDir / "velmor.ini") << "[Test Book/A]\nleft=40\ntop=-1\n";
    tk::Win w = open(2);
    const tk::Rect r = tk::outer_rect(view.indexWindow);
    EXPECT_EQ(tk::outer_rect(w), (tk::Rect{r.top, 40, r.bottom, 2 * r.right - r.left}));
}

TEST_F(EntryWindowTest, RefillCloseAndShowAgain) {
    tk::Win w = open(0);
    entry_window_refill(w, 1);
    pump();
    EXPECT_EQ(entry_window_shown_entry(w), 1);
    EXPECT_EQ(tk::title(w), "Test Book: beta");
    EXPECT_EQ(selection(), "line");
    EXPECT_EQ(ev().topLine, 0);

    // The same entry again goes back to its top.
    tk::send_scroll(w, true, tk::kLineDown, 0);
    pump();
    ASSERT_EQ(ev().topLine, 1);
    entry_window_refill(w, 1);
    pump();
    EXPECT_EQ(ev().topLine, 0);
    EXPECT_EQ(tk::scroll_position(w, true), 0);

    tk::request_close(w);
    pump();
    EXPECT_TRUE(tk::is_window(w));
    EXPECT_FALSE(tk::is_visible(w));
    EXPECT_EQ(entry_window_shown_entry(w), -1);
    // The same headword again shows the hidden window with it.
    entry_window_refill(w, 1);
    pump();
    EXPECT_TRUE(tk::is_visible(w));
    EXPECT_EQ(entry_window_shown_entry(w), 1);

    entry_window_close(w);
    pump();
    EXPECT_FALSE(tk::is_window(w));
    EXPECT_EQ(view.entryWindow, nullptr);
}

TEST_F(EntryWindowTest, PaintsRulesColoursAndTheInvertedSelection) {
    tk::Win w = open(0);
    const EntryView& v = ev();
    const int rule = v.labelColumnWidth;
    EXPECT_EQ(tk::pixel(w, rule, 5), 0x000000u);
    EXPECT_EQ(tk::pixel(w, rule + 1, 5), 0xFFFFFFu);
    EXPECT_EQ(tk::pixel(w, rule + 2, 5), 0x000000u);

    // The magenta "line" on the last display line.
    const int last = v.lineCount - 1;
    bool magenta = false;
    for (int y = last * v.lineHeight; y < (last + 1) * v.lineHeight; ++y)
        for (int x = rule; x < 300; ++x) {
            const unsigned c = tk::pixel(w, x, y);
            magenta =
                magenta || ((c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) > 0xC0);
        }
    EXPECT_TRUE(magenta);

    // The first word is selected and inverted while the window has the focus.
    const SelectionPoints p = v.points;
    ASSERT_LT(p.startX + 1, p.endX);
    EXPECT_EQ(tk::pixel(w, p.startX + 1, 0), 0x000000u);
    EXPECT_EQ(tk::pixel(w, p.endX + 1, 0), 0xFFFFFFu);
    tk::bring_to_front(view.indexWindow);
    pump();
    EXPECT_EQ(tk::pixel(w, p.startX + 1, 0), 0xFFFFFFu);
    tk::bring_to_front(w);
    pump();
    EXPECT_EQ(tk::pixel(w, p.startX + 1, 0), 0x000000u);
}

TEST_F(EntryWindowTest, MouseSelectsThroughTheEventPath) {
    tk::Win w = open(0);
    const EntryView& v = ev();
    // Run 0 is "first line of alpha, ..." (text line 0).
    mouse(tk::MouseAction::DoubleClick, point_of(0, 8));
    EXPECT_EQ(selection(), "line");
    mouse(tk::MouseAction::Click, {v.lineHeight / 2, 2});
    EXPECT_EQ(v.anchor, v.end);
    EXPECT_EQ(v.anchor, text_position(0, 0));
    mouse(tk::MouseAction::Click, point_of(0, 13), true);
    EXPECT_EQ(selection(), "first line of");
    mouse(tk::MouseAction::Press, point_of(0, 6));
    mouse(tk::MouseAction::Move, point_of(0, 10));
    mouse(tk::MouseAction::Release, point_of(0, 10));
    EXPECT_EQ(selection(), "line");

    // The click that gives the window the focus leaves the selection alone;
    // the next one acts.
    tk::bring_to_front(view.indexWindow);
    pump();
    mouse(tk::MouseAction::Click, point_of(0, 2));
    EXPECT_EQ(tk::focus_window(), w);
    EXPECT_EQ(selection(), "line");
    mouse(tk::MouseAction::Click, point_of(0, 2));
    EXPECT_EQ(selection(), "r");
    mouse(tk::MouseAction::DoubleClick, point_of(0, 2));
    EXPECT_EQ(selection(), "first");

    // A window that got the focus otherwise (Enter on the headword it
    // shows) acts on its very next click.
    tk::bring_to_front(view.indexWindow);
    pump();
    show_entry(view, 0);
    pump();
    ASSERT_EQ(tk::focus_window(), w);
    mouse(tk::MouseAction::Click, point_of(0, 8));
    EXPECT_EQ(v.anchor, text_position(0, 8));
    EXPECT_EQ(selection(), "n");
}

TEST_F(EntryWindowTest, ADragCutShortByAFocusChangeEnds) {
    tk::Win w = open(0);
    mouse(tk::MouseAction::Press, point_of(0, 6));
    mouse(tk::MouseAction::Move, point_of(0, 10));
    tk::bring_to_front(view.indexWindow);
    pump();
    EXPECT_EQ(tk::mouse_capture(), nullptr);
    tk::bring_to_front(w);
    pump();
    const std::string before = selection();
    mouse(tk::MouseAction::Move, point_of(0, 14));
    mouse(tk::MouseAction::Release, point_of(0, 14));
    EXPECT_EQ(selection(), before);
}

TEST_F(EntryWindowTest, KeysMoveTheSelectionAndEnterLooksItUp) {
    open(0);
    std::vector<std::string> looked;
    set_selection_lookup([&](BookView& bv, const std::string& text) {
        EXPECT_EQ(&bv, &view);
        looked.push_back(text);
    });
    key(tk::kVkRight, false, true);
    EXPECT_EQ(selection(), "line");
    key(tk::kVkRight, true, true);
    EXPECT_EQ(selection(), "line of");
    key(tk::kVkReturn);
    key(tk::kVkHome);
    key(tk::kVkReturn);  // an empty selection: the byte at the caret, the first
    entry_find_selection(view.entryWindow);
    EXPECT_EQ(looked, (std::vector<std::string>{"line of", "f", "f"}));
    set_selection_lookup({});
}

TEST_F(EntryWindowTest, ScrollingResizingAndFontChanges) {
    tk::Win w = open(1);
    EntryView& v = ev();
    ASSERT_GT(v.topLineLimit, 5);
    tk::send_scroll(w, true, tk::kLineDown, 0);
    tk::send_scroll(w, true, tk::kLineDown, 0);
    pump();
    EXPECT_EQ(v.topLine, 2);
    EXPECT_EQ(tk::scroll_position(w, true), 2);
    tk::send_scroll(w, true, tk::kThumbReleased, 30000);
    pump();
    EXPECT_EQ(v.topLine, v.topLineLimit);
    tk::send_scroll(w, true, tk::kThumbReleased, 7);
    pump();

    // The text at the top-left corner stays in the first line shown.
    const std::uint32_t corner = point_to_position(v, 0, 0);
    ASSERT_TRUE(tk::resize_client(w, 150, 300));
    pump();
    EXPECT_EQ(display_line_of(v, corner), v.topLine);
    EXPECT_EQ(v.width, 150);

    // A larger font keeps the number of the top line.
    const int top = v.topLine;
    tk::Event e;
    e.type = tk::kFontChosen;
    e.font = entry_window_of(w)->state.font;
    e.font.pointSize = 16;
    e.fontChange = 2;
    tk::deliver(w, e);
    pump();
    EXPECT_EQ(v.topLine, std::min(top, v.topLineLimit));
    EXPECT_EQ(entry_window_of(w)->state.font.pointSize, 16);
}

TEST_F(EntryWindowTest, DumpListsTheEntryWindows) {
    open(0);
    const std::string dump = dump_json();
    EXPECT_NE(dump.find("\"entries\":[{\"slot\":0,\"visible\":true,\"entry\":0,"
                        "\"title\":\"Test Book: alpha\",\"topLine\":0,"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\"lines\":[{\"label\":\"n.\",\"text\":\"first line"), std::string::npos);
    EXPECT_NE(dump.find("{\"label\":\"Pron.\",\"text\":\"second line here\"}]"), std::string::npos);
    EXPECT_NE(dump.find("\"selection\":{\"anchor\":[0,0],\"end\":[0,5],\"text\":\"first\"}"),
              std::string::npos);
    EXPECT_EQ(resolve_target("entry:0"), view.entryWindow);
}

// --- what the pixels show ------------------------------------------------------------

// A book with labels and without the double rule: entry 0 is thirty "a" (a
// run and its highlight), entry 1 has a coloured run between spaces, entry
// 2 has a long label beside its text.
const fs::path& pixels_book_path() {
    static const fs::path path = [] {
        BookInfo info;
        info.title = "Pixels";
        info.labels[8] = "Noun";
        info.labels[9] = "Adjective";
        std::vector<BookEntry> entries = {
            {"aaa",
             "\x1b"
             "A" +
                 std::string(30, 'a')},
            {"ooo",
             "\x1b"
             "Ao o {o} o o"},
            {"word",
             "\x1b"
             "Bword word"},
        };
        auto bytes = write_book(info, entries, BookWriterOptions{});
        EXPECT_TRUE(bytes) << bytes.status().message();
        fs::path p = test_dir("entry") / "entry-pixels-test.vlx";
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.value().data()),
                   static_cast<std::streamsize>(bytes.value().size()));
        return p;
    }();
    return path;
}

// Runs at either scale factor; EntryPixels.AtScaleTwo starts it again at 2.
class EntryPixels : public EntryWindowTest {
  protected:
    fs::path book() const override { return pixels_book_path(); }

    // Columns of display line 0 where something is drawn on the background
    // there (white, or black inside the highlight band [bandLeft, bandRight)).
    std::vector<bool> ink(int bandLeft = 0, int bandRight = 0) {
        const EntryView& v = ev();
        const tk::Rect c = tk::client_rect(view.entryWindow);
        std::vector<bool> out(static_cast<std::size_t>(c.right), false);
        for (int x = 0; x < c.right; ++x) {
            const unsigned bg = x >= bandLeft && x < bandRight ? 0x000000u : 0xFFFFFFu;
            for (int y = 0; y < v.lineHeight; ++y)
                if (tk::pixel(view.entryWindow, x, y) != bg)
                    out[static_cast<std::size_t>(x)] = true;
        }
        return out;
    }
    // [left, right) of each stretch of inked columns from x on.
    static std::vector<std::pair<int, int>> strokes(const std::vector<bool>& ink, int from) {
        std::vector<std::pair<int, int>> out;
        for (int x = from; x < static_cast<int>(ink.size()); ++x) {
            if (!ink[static_cast<std::size_t>(x)])
                continue;
            const int left = x;
            while (x < static_cast<int>(ink.size()) && ink[static_cast<std::size_t>(x)])
                ++x;
            out.push_back({left, x});
        }
        return out;
    }
};

TEST_F(EntryPixels, HighlightAndCaretEndWithTheGlyphs) {
    tk::Win w = open(0);
    ASSERT_TRUE(tk::resize_client(w, 500, 200));
    pump();
    ASSERT_EQ(selection(), std::string(30, 'a'));
    const EntryView& v = ev();
    // The band, along the line's top row, which no glyph reaches.
    int left = -1, right = -1;
    for (int x = 0; x < tk::client_rect(w).right; ++x)
        if (tk::pixel(w, x, 0) == 0x000000u) {
            if (left < 0)
                left = x;
            right = x + 1;
        }
    EXPECT_EQ(left, v.text_left());
    EXPECT_EQ(right, v.points.endX);
    EXPECT_EQ(entry_window_of(w)->state.caretX, right);
    const auto glyphs = strokes(ink(left, right), left);
    ASSERT_FALSE(glyphs.empty());
    // The last glyph's ink ends within the band's last pixels, not short of
    // it or past it.
    EXPECT_LE(glyphs.back().second, right);
    EXPECT_GE(glyphs.back().second, right - 2);
    // Clicking in the right half of the last "a" selects from before it.
    const int lastLeft = position_to_point(v, text_position(0, 29), false).x;
    mouse(tk::MouseAction::Click, {v.lineHeight / 2, lastLeft + 1});
    EXPECT_EQ(ev().anchor, text_position(0, 29));
}

TEST_F(EntryPixels, InEveryFaceAndSizeTheBandAndCaretEndWithTheGlyphs) {
    tk::Win w = open(0);
    ASSERT_TRUE(tk::resize_client(w, 900, 300));
    pump();
    WindowRecord* rec = window_record(w);
    ASSERT_NE(rec, nullptr);
    for (std::uint8_t family :
         {tk::kFamilySwiss, tk::kFamilyRoman, tk::kFamilyModern, tk::kFamilyScript}) {
        for (std::uint16_t size : {8, 10, 14, 18, 24}) {
            for (std::uint16_t style : {std::uint16_t(0), std::uint16_t(tk::kStyleBold),
                                        std::uint16_t(tk::kStyleItalic)}) {
                SCOPED_TRACE(::testing::Message() << int(family) << " " << size << " " << style);
                tk::FontDesc f;
                f.family = family;
                f.pointSize = size;
                f.style = style;
                rec->font(w, f, 0, rec->state);
                pump();
                const EntryView& v = ev();
                // The caret follows the selection's end at once.
                EXPECT_EQ(entry_window_of(w)->state.caretX, v.points.endX);
                int right = -1;
                for (int x = 0; x < tk::client_rect(w).right; ++x)
                    if (tk::pixel(w, x, 0) == 0x000000u)
                        right = x + 1;
                ASSERT_EQ(right, v.points.endX);
                const auto glyphs = strokes(ink(v.text_left(), right), v.text_left());
                ASSERT_FALSE(glyphs.empty());
                // A cursive face's last stroke may reach past its advance.
                const int overhang = family == tk::kFamilyScript ? size / 10 : 0;
                EXPECT_LE(glyphs.back().second, right + 1 + overhang);
                EXPECT_GE(glyphs.back().second, right - 1 - size / 6);
            }
        }
    }
}

TEST_F(EntryPixels, SpacesBeforeAndAfterAColouredRunAreSpaces) {
    open(1);  // "o o {o} o o": five rings with a space between each two
    const auto rings = strokes(ink(), ev().text_left());
    ASSERT_EQ(rings.size(), 5u);
    std::vector<int> gaps;
    for (std::size_t i = 1; i < rings.size(); ++i)
        gaps.push_back(rings[i].first - rings[i - 1].second);
    for (int g : gaps)
        EXPECT_NEAR(g, gaps[0], 1) << ::testing::PrintToString(gaps);
}

TEST_F(EntryPixels, LabelsAndTextDoNotOverprintWithoutTheRule) {
    open(2);  // "Adjective" beside "word word", no double rule
    const EntryView& v = ev();
    ASSERT_FALSE(v.doubleRule);
    const std::vector<bool> drawn = ink();
    // Nothing at the rule's place and up to the text.
    for (int x = v.labelColumnWidth; x < v.text_left(); ++x)
        EXPECT_FALSE(drawn[static_cast<std::size_t>(x)]) << x;
    const auto s = strokes(drawn, 0);
    ASSERT_FALSE(s.empty());
    EXPECT_LT(s.front().first, v.labelColumnWidth);  // the label
    EXPECT_GE(strokes(drawn, v.text_left()).front().first, v.text_left());
}

TEST(EntryPixelsHighDensity, AtScaleTwo) {
    ProgramRun r = run_command("QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 /proc/" +
                               std::to_string(getpid()) + "/exe --gtest_filter=EntryPixels.* 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("[  PASSED  ] 4 tests"), std::string::npos) << r.out;
}

// --- an entry whose text cannot be read ---------------------------------------------------

// A two-entry book whose second entry runs over several blocks.
const fs::path& two_entry_book_path() {
    static const fs::path path = [] {
        BookInfo info;
        info.title = "Damaged";
        std::string longText;
        for (int i = 0; i < 3000; ++i)
            longText += "\x1b:word " + std::to_string(i * 7919 % 10007) + " of beta";
        std::vector<BookEntry> entries = {{"alpha", "\x1b:alpha text"}, {"beta", longText}};
        auto bytes = write_book(info, entries, BookWriterOptions{});
        EXPECT_TRUE(bytes);
        fs::path p = test_dir("entry") / "entry-damaged-test.vlx";
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.value().data()),
                   static_cast<std::streamsize>(bytes.value().size()));
        return p;
    }();
    return path;
}

// The book's bytes, until `broken` is set: then every read fails, as on a
// disk that went away.
class BreakingSource : public ByteSource {
  public:
    explicit BreakingSource(std::vector<std::uint8_t> bytes) : inner_(std::move(bytes)) {}
    std::uint64_t size() const override { return inner_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return !broken && inner_.read(offset, out);
    }
    bool broken = false;

  private:
    MemorySource inner_;
};

class EntryUnreadable : public EntryWindowTest {
  protected:
    fs::path book() const override { return two_entry_book_path(); }
    void SetUp() override {
        EntryWindowTest::SetUp();
        std::ifstream in(book(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        source = std::make_shared<BreakingSource>(std::move(bytes));
        Result<BookHeader> header = read_book_header(book().string());
        ASSERT_TRUE(header);
        auto text = text_open(source, header.value().textOffset, header.value().swapped);
        ASSERT_TRUE(text);
        view.entryText = std::move(text.value());
        tk::DialogObserver o;
        o.shown = [this](tk::BoxKind, const std::string& message) { boxes.push_back(message); };
        o.answer = [](tk::BoxKind, const std::string&) { return std::string("OK"); };
        tk::set_dialog_observer(o);
    }
    void TearDown() override {
        tk::set_dialog_observer({});
        EntryWindowTest::TearDown();
    }
    std::shared_ptr<BreakingSource> source;
    std::vector<std::string> boxes;
};

TEST_F(EntryUnreadable, SaysTheBookIsDamagedAndLeavesTheWindowAsItWas) {
    const std::string damaged =
        "Selected file is not of the correct format, or has been corrupted.";
    tk::Win w = open(0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(selection(), "alpha");
    source->broken = true;
    show_entry(view, 1);
    pump();
    EXPECT_EQ(boxes, std::vector<std::string>{damaged});
    EXPECT_EQ(entry_window_shown_entry(w), 0);
    EXPECT_EQ(tk::title(w), "Test Book: alpha");
    EXPECT_EQ(selection(), "alpha");
    EXPECT_EQ(line_text(ev(), 0), "alpha text");
    EntryHistory* h = entry_window_history(w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(history_count(*h), 0);  // opened directly, and 1 never shown

    // No window at all for an entry that cannot be read.
    entry_window_close(w);
    pump();
    boxes.clear();
    EXPECT_EQ(open(1), nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{damaged});
    EXPECT_EQ(view.entryWindow, nullptr);
}

}  // namespace
}  // namespace quillon::testing
