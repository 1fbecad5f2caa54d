#include "search/core/open_books_search.h"

#include <optional>

namespace quillon {

std::string cut_trailing_line_break(std::string text) {
    if (text.size() >= 2 && text[text.size() - 2] == '\r') {
        text.resize(text.size() - 2);
    }
    return text;
}

std::int32_t open_books_match(Index& index, std::string_view text) {
    std::int32_t n = index.index_find_exact(text);
    if (n != -1) {
        return n;
    }
    std::optional<std::string_view> t = index.index_find_prefix(text);
    if (!t || t->size() != text.size()) {
        return -1;
    }
    // The view belongs to the index; the lookup below replaces it.
    std::string headword(*t);
    return index.index_find_exact(headword);
}

}  // namespace quillon
