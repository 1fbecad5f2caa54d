/*
 * Answers accessibility queries about an entry window by translating between byte offsets in one
 * flat text and the view's run positions. Queries about the text look the window up afresh through
 * view() and take the flat text from shown(), which keeps it between calls. attach_entry_access
 * hands a model to the toolkit for windows that hold an entry.
 */
#include "entryview/entry_access.h"

#include <memory>

#include "entryview/core/entry_access_text.h"
#include "entryview/entry_window_internal.h"
#include "toolkit/accessible.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

// Keeps the window handle, not a pointer to its state, so a query made after the window has gone
// finds no view and gets an empty or default answer. The cache is mutable because the queries are
// const.
class EntryAccess : public tk::AccessibleModel {
  public:
    explicit EntryAccess(tk::Win w) : w_(w) {}

    tk::AccessRole role() const override { return tk::AccessRole::Text; }
    std::string name() const override { return tk::is_window(w_) ? tk::title(w_) : std::string(); }
    std::string text() const override { return shown().text; }
    int selection_anchor() const override {
        const EntryView* v = view();
        return v != nullptr ? access_offset(shown(), v->anchor) : 0;
    }
    int selection_end() const override {
        const EntryView* v = view();
        return v != nullptr ? access_offset(shown(), v->end) : 0;
    }
    tk::Rect character_rect(int offset) const override {
        const EntryView* v = view();
        if (v == nullptr || v->lineCount == 0) {
            return {};
        }
        const EntryAccessText& t = shown();
        const std::uint32_t pos = access_position(t, offset);
        const LinePoint p = position_to_point(*v, pos, false);
        const int top = v->line_y(p.line);
        int width = 0;
        // The byte at offset is read only when a run holds it; other offsets get a rectangle of no
        // width.
        if (int r = access_run_at(t, offset); r >= 0) {
            width = v->metrics->text_width(
                std::string_view(&t.text[static_cast<std::size_t>(offset)], 1));
        }
        return tk::Rect{top, p.x, top + v->lineHeight, p.x + width};
    }
    int offset_at(tk::Point p) const override {
        const EntryView* v = view();
        if (v == nullptr || v->lineCount == 0) {
            return -1;
        }
        return access_offset(shown(), point_to_position(*v, p.v, p.h));
    }
    unsigned colour_at(int offset, int& start, int& end) const override {
        const EntryView* v = view();
        const EntryAccessText& t = shown();
        const int r = access_run_at(t, offset);
        if (v == nullptr || r < 0) {
            // Outside the runs a stretch is one black byte, so a caller that steps from end to end
            // still moves forward.
            start = offset;
            end = offset + 1;
            return 0x000000;
        }
        // One index serves the flat text's run arrays and the style table, so both must keep the
        // same run order.
        const auto i = static_cast<std::size_t>(r);
        start = t.runStart[i];
        end = t.runStart[i] + t.runLength[i];
        return run_colour(v->table.styles[i].colour);
    }

  private:
    const EntryView* view() const {
        EntryWindow* e = entry_window_of(w_);
        return e != nullptr && e->state.hasText ? &e->state.view : nullptr;
    }
    // The text of what the window shows now, made again only when the
    // window shows another entry or the layout changed.
    const EntryAccessText& shown() const {
        const EntryView* v = view();
        if (v == nullptr) {
            cache_ = EntryAccessText{};
            cachedKey_ = {};
            return cache_;
        }
        // The line array's address is compared, never followed. A later entry could be given the
        // same address, so the counts and the title are compared too.
        Key key{v->text.Lines.data(), v->text.count(), v->run_count(), name()};
        if (!(key == cachedKey_)) {
            cache_ = build_entry_access_text(*v);
            cachedKey_ = key;
        }
        return cache_;
    }
    struct Key {
        const void* lines = nullptr;
        int lineCount = 0;
        int runs = 0;
        std::string title;
        bool operator==(const Key&) const = default;
    };
    tk::Win w_;
    mutable EntryAccessText cache_;
    mutable Key cachedKey_;
};

}  // namespace

void attach_entry_access(tk::Win w) {
    if (entry_window_of(w) != nullptr) {
        tk::set_accessible_model(w, std::make_shared<EntryAccess>(w));
    }
}

}  // namespace quillon
