// The list font of the index windows: the desktop's text size at start, a
// Font menu choice in any part of an index window applied to every book's
// list and field with the rows fitted again, and Save Settings keeping it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLineEdit>

#include <cmath>

#include "books_fixture.h"
#include "indexview/headword_list.h"
#include "indexview/list_font.h"
#include "program/settings.h"
#include "shell/core/private_profile.h"
#include "toolkit/internal.h"

namespace quillon::testing {
namespace {

constexpr int k24Point = 5143;

// The pixel size of the search field's text in `view`'s index window.
int field_pixels(BookView& view) {
    for (QLineEdit* edit : search_field_host_of(view)->surface->findChildren<QLineEdit*>()) {
        return edit->font().pixelSize();
    }
    return -1;
}

int pixels(int points) {
    return static_cast<int>(std::lround(points * tk::screen_dpi() / 72.0));
}

class ListFontTest : public BooksTest {
  protected:
    void SetUp() override {
        BooksTest::SetUp();
        shell().listFont = default_list_font();
    }
    void TearDown() override {
        BooksTest::TearDown();
        QApplication::setFont(desktop_);
        std::filesystem::remove(settings_file_path());
    }
    // The rows fill the list's client area at its line height.
    static void expect_rows_fit(tk::Win list) {
        HeadwordListState* s = headword_list_state(list);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->rows.visible_rows(), tk::client_rect(list).height() / s->lineHeight);
        const std::int32_t sel = s->rows.selected_row();
        EXPECT_GE(sel, s->rows.top_row());
        EXPECT_LT(sel, std::int64_t{s->rows.top_row()} + std::max(1, s->rows.visible_rows()));
    }
    QFont desktop_ = QApplication::font();
};

TEST_F(ListFontTest, TheListAndTheFieldFollowTheDesktopsTextSize) {
    int smallHeight = 0;
    for (int points : {9, 20}) {
        QFont f = desktop_;
        f.setPointSize(points);
        QApplication::setFont(f);
        EXPECT_EQ(default_list_font().pointSize, points);
        shell().listFont = default_list_font();
        ASSERT_EQ(open(shelf().small), 1);
        BookView& v = view(0);
        EXPECT_EQ(field_pixels(v), pixels(points));
        EXPECT_EQ(headword_list_state(v.headwordList)->lineHeight, v.lineHeight);
        expect_rows_fit(v.headwordList);
        if (points == 9) {
            smallHeight = v.lineHeight;
        } else {
            EXPECT_GT(v.lineHeight, smallHeight * 2);
        }
        close_all_books();
        pump();
    }
}

TEST_F(ListFontTest, TheFontMenuSetsTheListFontOfEveryBookAndIsSaved) {
    ASSERT_EQ(open(shelf().words30k()), 1);
    ASSERT_EQ(open(shelf().small), 1);
    BookView& a = view(0);
    BookView& b = view(1);
    const int before = a.lineHeight;
    // A selection near the bottom stays in view as the rows grow.
    HeadwordListState* s = headword_list_state(a.headwordList);
    select_row(a.headwordList, s->rows.top_row() + s->rows.visible_rows() - 1, false);
    tk::bring_to_front(a.headwordList);
    pump();
    ASSERT_TRUE(tk::menu_item_enabled(kMenuFont));
    ASSERT_TRUE(tk::choose_menu_command(k24Point));
    pump();
    EXPECT_EQ(shell().listFont.pointSize, 24);
    auto bar = tk::menu_bar();
    ASSERT_TRUE(bar.has_value());
    const tk::MenuItem* item = tk::find_menu_item(*bar, k24Point);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->checked);
    for (BookView* v : {&a, &b}) {
        EXPECT_GT(v->lineHeight, before);
        EXPECT_EQ(headword_list_state(v->headwordList)->lineHeight, v->lineHeight);
        EXPECT_EQ(field_pixels(*v), pixels(24));
        expect_rows_fit(v->headwordList);
        // The field and its host leave room for a line of the font.
        EXPECT_GE(tk::client_rect(search_field_host_of(*v)).height(), v->lineHeight + 2);
    }

    save_settings();
    ProfileDocument doc = load_profile(settings_file_path());
    EXPECT_EQ(doc.get("Quillon Main", "ListFontSize"), "24");
    EXPECT_EQ(saved_list_font(doc), shell().listFont);

    // Back at the starting font, nothing is kept: the desktop's size rules.
    apply_list_font(default_list_font());
    EXPECT_EQ(a.lineHeight, before);
    expect_rows_fit(a.headwordList);
    save_settings();
    EXPECT_FALSE(load_profile(settings_file_path()).get("Quillon Main", "ListFontSize"));
}

TEST(ListFontSettings, HandEditedValuesAreHeldToWhatTheMenuGives) {
    const tk::FontDesc start = default_list_font();
    struct Case {
        const char* size;
        int points;
    };
    for (const Case& c :
         {Case{"14", 14}, Case{"100000000000000000000", 72}, Case{"3", 6},
          Case{"-12", start.pointSize}, Case{"big", start.pointSize}, Case{"", start.pointSize}}) {
        ProfileDocument doc = ProfileDocument::parse("");
        doc.set("Quillon Main", "ListFontSize", c.size);
        doc.set("Quillon Main", "ListFontOptions", "255");
        doc.set("Quillon Main", "ListFontStyle", "65535");
        const tk::FontDesc f = saved_list_font(doc);
        EXPECT_EQ(f.pointSize, c.points) << c.size;
        EXPECT_EQ(f.options, tk::kFixedPitch | tk::kBestAppearance);
        EXPECT_EQ(f.style, 15);
        EXPECT_EQ(f.family, start.family);
    }
}

}  // namespace
}  // namespace quillon::testing
