// Stand-in for the entry window until it is built: shows nothing.
#include "entryview/entry_window.h"

namespace quillon {

tk::Win entry_window_create(BookView&, std::int32_t) {
    return nullptr;
}
void entry_window_refill(tk::Win, std::int32_t) {}
std::int32_t entry_window_shown_entry(tk::Win) {
    return -1;
}
void entry_window_close(tk::Win) {}
void entry_window_history_add(tk::Win, std::int32_t) {}

}  // namespace quillon
