#pragma once
// The clipboard holds plain text; texts cross it in display bytes.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quillon::tk {

bool clipboard_put_text(const std::string& bytes);
// The clipboard's text up to its first NUL, or none when it holds no text.
std::optional<std::string> clipboard_text();
// Whether the clipboard holds text (of any length before a NUL).
bool clipboard_has_text();
// `hook` runs from the event loop whenever the clipboard's contents change,
// in this program or another; an empty hook removes it.
void set_clipboard_change_hook(std::function<void()> hook);
// What another program has selected, in UTF-8: the X primary selection,
// else the clipboard; its first line, trimmed, cut to at most `maxBytes`
// bytes at a character's end.
std::string selected_text(std::size_t maxBytes);

}  // namespace quillon::tk
