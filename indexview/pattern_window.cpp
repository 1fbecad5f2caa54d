#include "indexview/pattern_window.h"

#include <chrono>

#include "resources/resources.h"
#include "search/core/pattern_search.h"
#include "shell/messages.h"
#include "shell/shell_state.h"
#include "toolkit/accessible.h"
#include "toolkit/app.h"
#include "toolkit/automation.h"
#include "toolkit/draw.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

constexpr int kProgressWidth = 200;
constexpr int kProgressHeight = 70;

// Looking at the platform's queue costs far more than testing a candidate,
// so the search looks at it at its first candidate and then once this much
// time has passed (the clock is read every kClockStride candidates): Escape
// still stops it at once to the user's eye.
constexpr auto kPollInterval = std::chrono::milliseconds(4);
constexpr std::int32_t kClockStride = 64;

tk::Win gProgress = nullptr;
std::string gHitsText;
std::int32_t gHitsShown = 0;

// The progress window for assistive technology: a progress bar whose value
// is the hit count shown.
class ProgressAccess : public tk::AccessibleModel {
  public:
    tk::AccessRole role() const override { return tk::AccessRole::Progress; }
    std::string name() const override { return "Escape to Stop"; }
    int value() const override { return gHitsShown; }
};

tk::FontDesc progress_font() {
    tk::FontDesc f = tk::default_font();
    f.options |= tk::kFixedPitch;
    f.family = tk::kFamilyRoman;
    f.pointSize = 9;
    return f;
}

void draw_hits(std::int32_t hits) {
    tk::set_draw_target(gProgress);
    tk::set_draw_mode(tk::DrawMode::Copy);
    tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Solid});
    tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
    tk::draw_rect(tk::Rect{25, 25, 38, 250});
    gHitsText = hit_count_text(hits);
    tk::set_font(progress_font());
    tk::draw_text(105 - tk::text_width(gHitsText) / 2, 35, gHitsText);
    gHitsShown = hits;
    // No event is routed while the search runs: the listener hears the new
    // count now.
    tk::announce_accessible_changes();
}

// Opens the progress window over the top-left corner of the index window's
// client area; its client area is 200 by 70 pixels, which the bar and the
// texts are placed in.
tk::Win open_progress(tk::Win indexWindow) {
    tk::Rect at = tk::client_rect_in_main(indexWindow);
    tk::WindowStyle style;
    style.dialogFrame = true;
    style.closable = false;
    style.resizable = false;
    bool was = shell().flags.creatingWindow;
    shell().flags.creatingWindow = true;
    tk::Win w = tk::create_document_window(
        tk::Rect{at.top, at.left, at.top + kProgressHeight, at.left + kProgressWidth},
        "Quillon: Searching", style);
    if (w != nullptr) {
        tk::resize_client(w, kProgressWidth, kProgressHeight);
    }
    shell().flags.creatingWindow = was;
    return w;
}

}  // namespace

std::unique_ptr<tk::StringList> pattern_search(tk::Win indexWindow, Index& index,
                                               std::string_view pattern, PatternCase matchCase) {
    tk::show_wait_cursor();
    auto results = std::make_unique<tk::StringList>();
    gHitsText.clear();
    gHitsShown = 0;
    gProgress = open_progress(indexWindow);
    if (gProgress != nullptr) {
        tk::set_accessible_model(gProgress, std::make_shared<ProgressAccess>());
    }
    std::unique_ptr<tk::Bitmap> bar = load_bitmap("progress1");
    if (gProgress != nullptr) {
        tk::set_draw_target(gProgress);
        tk::set_draw_mode(tk::DrawMode::Copy);
        tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Solid});
        tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
        tk::draw_rect(tk::client_rect(gProgress));
        tk::set_font(progress_font());
        tk::set_text_color(0x000000);
        tk::draw_text(40, 18, "Escape to Stop");
    }

    PatternSearchCallbacks callbacks;
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPoll = Clock::now();
    // The hit count is drawn when the queue is looked at, which is when the
    // window can next be painted: drawing it at every hit would cost more
    // than the search and show the same.
    std::int32_t hitsFound = 0;
    std::int32_t hitsDrawn = 0;
    callbacks.onCandidate = [&](std::int32_t candidates, std::int32_t) {
        bool stop = false;
        if (candidates == 0 ||
            (candidates % kClockStride == 0 && Clock::now() - lastPoll >= kPollInterval)) {
            if (hitsFound != hitsDrawn && tk::is_window(gProgress)) {
                draw_hits(hitsFound);
                hitsDrawn = hitsFound;
            }
            stop = tk::take_pending_key() == 27;
            lastPoll = Clock::now();
        }
        int x = progress_strip_x(candidates);
        if (x >= 0 && bar && tk::is_window(gProgress)) {
            tk::set_draw_target(gProgress);
            tk::draw_bitmap(*bar, tk::Rect{0, x, 20, x + 165}, 17, 40);
        }
        return !stop;
    };
    callbacks.onHit = [&](std::int32_t hits) { hitsFound = hits; };
    PatternResult found = find_pattern_hits(index, pattern, callbacks, kHitLimit, matchCase);
    // However short the search, the user sees what it found before the
    // window goes or the hit-limit box covers it.
    if (tk::is_window(gProgress)) {
        if (hitsFound != hitsDrawn || gHitsText.empty()) {
            draw_hits(hitsFound);
        }
        tk::show_drawing_now(gProgress);
    }
    if (found.hitLimit) {
        show_message_with(msg::kTooManyMatches, static_cast<long>(kHitLimit));
    }
    if (found.outOfMemory) {
        show_message(msg::kPatternSearchStopped);
    } else {
        for (PatternHit& hit : found.hits) {
            results->add(std::move(hit.headword), hit.entry);
        }
    }
    if (tk::is_window(gProgress)) {
        tk::destroy_window(gProgress);
    }
    gProgress = nullptr;
    gHitsText.clear();
    tk::set_draw_target(indexWindow);
    return results;
}

tk::Win progress_window() {
    return tk::is_window(gProgress) ? gProgress : nullptr;
}

const std::string& progress_hits_text() {
    return gHitsText;
}

}  // namespace quillon
