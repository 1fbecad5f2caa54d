#pragma once
// The entry window's state record and the pieces its handlers share.

#include <array>
#include <cstdint>

#include "entryview/core/entry_history.h"
#include "entryview/core/entry_input.h"
#include "entryview/core/entry_view.h"
#include "shell/window_record.h"
#include "toolkit/types.h"

namespace quillon {

struct BookView;

// Widths measured in the window's font on its drawing target. Each byte's
// advance is measured once per font, so that layout, hit-testing and the
// highlight agree to the pixel.
class WindowMetrics : public TextMetrics {
  public:
    int text_width(std::string_view bytes) const override;
    // Selects `font` on the current target and measures its advances.
    void set_font(const tk::FontDesc& font);

  private:
    std::array<int, 256> advance_{};
};

inline constexpr std::uint32_t kEntryCreatedFlags = 2;
inline constexpr std::uint32_t kEntryHiddenFlag = 1u << 16;

struct EntryWindowState {
    std::int32_t entry = -1;  // -1 while hidden after Close
    EntryHistory history;
    EntryView view;
    bool hasText = false;  // the entry's text could be read
    BookView* bookView = nullptr;
    bool hasFocus = false;
    std::uint32_t stateFlags = kEntryCreatedFlags;
    bool activationClick = false;
    tk::FontDesc font;
    WindowMetrics metrics;
    int caretX = 0;  // where the caret was last placed: x and its baseline
    int caretY = 0;
};

// The record and state of one entry window, owned by the window from its
// creation to its destroy handler.
struct EntryWindow {
    WindowRecord record;
    EntryWindowState state;
    tk::Win win = nullptr;
};

EntryWindow* entry_window_of(tk::Win w);

// The window's side of the selection logic: toolkit calls on `w`.
class WindowPort : public EntryPort {
  public:
    explicit WindowPort(EntryWindow& e) : e_(e) {}
    void invert_selection(const SelectionPoints& p) override;
    void paint_pending() override;
    void scroll_client(int lines) override;
    void top_line_set() override;
    void scroll_range_changed() override;
    void place_caret(int x, int y) override;
    void hide_caret() override;
    void capture_mouse() override;
    void release_mouse() override;
    void update_menus() override;
    void find_selection() override;

  private:
    EntryWindow& e_;
};

// Painting (the update handler) and the highlight by inversion.
void paint_entry(tk::Win w, EntryWindow& e);
void draw_highlight(tk::Win w, const SelectionPoints& p, const EntryWindowState& s);

}  // namespace quillon
