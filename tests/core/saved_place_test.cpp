/*
 * Checks how window sides saved in a profile become a rectangle that fits the screen or workspace,
 * and how a saved story number is read. Rectangles are written top, left, bottom, right, while
 * minimum sizes are passed as width, then height. For documents, saved_document_place merges the
 * saved sides into a default and fits the result in one call. For the main window, saved_main_rect
 * builds the rectangle and fit_place fits it afterwards.
 */
#include "shell/core/saved_place.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

constexpr PlaceRect kScreen{0, 0, 900, 1280};

TEST(SavedPlace, SavedSidesReplaceOnlyTheValidSidesTheyGive) {
    // The section is stored as Dict_Index and asked for as dict_index, so the lookup ignores case.
    ProfileDocument doc =
        ProfileDocument::parse("[Dict_Index]\nleft=0\ntop=-1\nright=40000\nbottom=abc\n");
    const PlaceRect fallback{40, 20, 300, 304};
    // -1 keeps the default, 0 counts, 40000 is too large for a rectangle and
    // "abc" is no number: only the left side is replaced.
    EXPECT_EQ(saved_document_place(doc, "dict_index", fallback, kScreen, 160, 100),
              (PlaceRect{40, 0, 300, 304}));
    // No saved side: the default as it is, even where it does not fit.
    const PlaceRect outside{850, 1200, 1150, 1500};
    EXPECT_EQ(saved_document_place(doc, "Other", outside, kScreen, 160, 100), outside);
}

TEST(SavedPlace, BadDocumentPlacesAreFittedToTheWorkspace) {
    const PlaceRect fallback{40, 20, 300, 304};
    const PlaceRect area{0, 0, 600, 800};
    struct Case {
        const char* keys;
        PlaceRect expected;
    } cases[] = {
        {"top=10\nleft=10\nbottom=200\nright=300", {10, 10, 200, 300}},
        {"bottom=0", {40, 20, 140, 304}},                 // bottom above the top
        {"top=500\nbottom=20", {500, 20, 600, 304}},      // inverted, near the edge
        {"bottom=32767\nright=32767", {0, 0, 600, 800}},  // larger than the workspace
        {"top=4000\nleft=3000\nbottom=4300\nright=3400", {300, 400, 600, 800}},
        {"top=590\nleft=790\nbottom=600\nright=800", {500, 640, 600, 800}},
    };
    // With bottom=0 the top stays at 40 and the minimum height of 100 puts the bottom at 140. The
    // 10 by 10 window at 590, 790 grows to 100 high and 160 wide, then moves up and left to 500,
    // 640 so that it ends at the workspace edge.
    for (const Case& c : cases) {
        ProfileDocument doc = ProfileDocument::parse(std::string("[B]\n") + c.keys + "\n");
        EXPECT_EQ(saved_document_place(doc, "B", fallback, area, 160, 100), c.expected) << c.keys;
    }
}

TEST(SavedPlace, MainWindowPlacesNeverOverflowAndFitTheScreen) {
    struct Case {
        const char* keys;
        PlaceRect expected;
    } cases[] = {
        {"top=30\nleft=40\nbottom=480\nright=640", {30, 40, 510, 680}},
        {"bottom=65535\nright=65535", {0, 0, 900, 1280}},
        {"bottom=2147483647\nright=2147483647", {0, 0, 900, 1280}},
        {"top=2147483647\nleft=2147483647\nbottom=2147483647\nright=2147483647", {0, 0, 900, 1280}},
        {"top=-2147483648\nleft=-2147483648\nbottom=-2147483648\nright=-2147483648",
         {0, 0, 700, 1000}},
        {"top=4000\nleft=3000\nbottom=600\nright=800", {300, 480, 900, 1280}},
        {"bottom=abc\nright=", {0, 0, 700, 1000}},  // not numbers: the fallback
        {"top=10\nleft=10\nbottom=5\nright=5", {10, 10, 210, 330}},
    };
    for (const Case& c : cases) {
        ProfileDocument doc =
            ProfileDocument::parse(std::string("[Quillon Main]\n") + c.keys + "\n");
        // The main window's bottom and right keys hold a height and a width: top 30 with 480 gives
        // 510, left 40 with 640 gives 680. In the last case 10 + 5 makes 15 for both, and the
        // minimum raises them to 210 and 330.
        PlaceRect r = fit_place(saved_main_rect(doc, 700, 1000), kScreen, 320, 200);
        EXPECT_EQ(r, c.expected) << c.keys;
    }
    // A number of ten million digits is read without overflow, as the limit.
    ProfileDocument huge =
        ProfileDocument::parse("[Quillon Main]\nright=" + std::string(10'000'000, '9') + "\n");
    // No left is given, so the right side is the width alone.
    EXPECT_EQ(saved_main_rect(huge, 480, 640).right, kSavedCoordinateLimit);
}

TEST(SavedPlace, AreaSmallerThanTheMinimumWins) {
    // A minimum of 320 by 200 cannot fit in an area 60 wide and 50 high, so the area sets the
    // size.
    EXPECT_EQ(fit_place(PlaceRect{0, 0, 10, 10}, PlaceRect{0, 0, 50, 60}, 320, 200),
              (PlaceRect{0, 0, 50, 60}));
    EXPECT_EQ(fit_place(PlaceRect{5, 5, 1, 1}, PlaceRect{0, 0, 0, 0}, 320, 200),
              (PlaceRect{0, 0, 0, 0}));
}

TEST(SavedPlace, StoryIsSaturatedTo32Bits) {
    // Leading digits count and the rest is ignored, as in 12x. The lowest value is written as a
    // subtraction because 2147483648 does not fit in a 32-bit int.
    struct Case {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"17", 17},
        {"-3", -3},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"12x", 12},
        {" 8", 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saved_story(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace quillon
