#pragma once
// The clipboard holds plain text; texts cross it in display bytes.

#include <optional>
#include <string>

namespace quillon::tk {

bool clipboard_put_text(const std::string& bytes);
// The clipboard's text up to its first NUL, or none when it holds no text.
std::optional<std::string> clipboard_text();

}  // namespace quillon::tk
