#pragma once
// Messages: string-table texts by number (msg:: of resources/ids.h), the
// boxes they are shown in, and the question dialog.

#include <string>
#include <string_view>

namespace quillon {

// Shown when a number has no text (or an empty one).
constexpr std::string_view kFallbackMessage = "An error occured fetching an Error message";

// The text of string `number` as loaded into a 256-character buffer (at most
// 255 characters), or empty when the table has none.
std::string load_string(int number);
// The text `show_message` shows for `number`: the string, or the fallback.
std::string message_text(int number);
// Puts `value` in place of the first placeholder (%s, %d or %ld) of `text`;
// other text, and a text without a placeholder, stays as it is.
std::string fill_placeholder(std::string_view text, std::string_view value);

// Shows string `number` in a notice box (the fallback when it has none).
void show_message(int number);
// The same with one value for the text's placeholder.
void show_message_with(int number, std::string_view value);
void show_message_with(int number, long value);

// The notice that velmor.ini at `path` could not be written, with the
// system's reason: "The settings could not be saved to PATH: REASON."
void show_settings_not_saved(const std::string& path, const std::string& why);

// The question dialog about removing `title` from the book menu: true for
// yes. When the dialog cannot be shown: "Dialog Error %d" and no.
bool ask_remove_question(std::string_view title);

}  // namespace quillon
