/*
 * Turns a book entry into plain UTF-8 lines and cuts such lines into lower-case words.
 * read_entry_words fetches an entry's headword and built text and hands the text to
 * text_lines_utf8, which puts each line together from its style runs. split_words works
 * separately, on text already in UTF-8, and reports each word through a callback with offsets
 * counted in characters, not bytes.
 */
#include "fulltext/entry_words.h"

#include <xapian.h>

#include "bookdata/codepage.h"

namespace quillon {

std::optional<EntryWords> read_entry_words(Book& book, std::int32_t n) {
    std::optional<std::string_view> headword = book.index().index_headword_at(n);
    if (!headword)
        return std::nullopt;
    EntryWords words;
    words.headword = headword_to_utf8(*headword);
    std::optional<NewText> text = build_new_text(book.text(), n);
    if (!text)
        return std::nullopt;
    words.lines = text_lines_utf8(*text);
    return words;
}

std::vector<std::string> text_lines_utf8(const NewText& text) {
    StyleTable runs = build_style_table(text);
    std::vector<std::string> display(text.Lines.size());
    for (const StyleRun& run : runs.styles) {
        if (run.line < 0 || run.line >= static_cast<int>(display.size()))
            continue;
        const std::string& t = text.Lines[run.line].text;
        // append throws when its start lies past the end of the string, so the start is clamped; a
        // length that reaches too far is cut by append itself.
        std::size_t start = std::min<std::size_t>(run.start, t.size());
        display[run.line].append(t, start, run.length);
    }
    std::vector<std::string> lines(display.size());
    for (std::size_t i = 0; i < display.size(); ++i)
        lines[i] = display_to_utf8(display[i]);
    return lines;
}

std::string headword_to_utf8(std::string_view bookHeadword) {
    return display_to_utf8(strdupcnv(bookHeadword));
}

void split_words(std::string_view text,
                 const std::function<void(const std::string& word, int start, int length)>& sink) {
    std::string word;
    int start = -1;
    int index = 0;
    bool apostrophe = false;  // the word so far ends in an apostrophe
    auto flush = [&](int end) {
        if (start >= 0) {
            if (apostrophe) {
                // An apostrophe at the end is not part of the word: "dogs'" arrives with end 5 and
                // is reported as "dogs", start 0, length 4.
                word.pop_back();
                --end;
            }
            sink(word, start, end - start);
        }
        word.clear();
        start = -1;
        apostrophe = false;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = next_utf8(text, pos);
        unsigned u = static_cast<unsigned>(c);
        if (Xapian::Unicode::is_wordchar(u)) {
            if (start < 0)
                start = index;
            Xapian::Unicode::append_utf8(word, Xapian::Unicode::tolower(u));
            apostrophe = false;
        } else if ((c == U'\'' || c == U'\u2019') && start >= 0 && !apostrophe) {
            // Both apostrophe characters become the plain one, so either spelling gives the same
            // word.
            word.push_back('\'');
            apostrophe = true;
        } else {
            // A second apostrophe in a row also ends the word, so "a''b" gives "a" and "b".
            flush(index);
        }
        ++index;
    }
    flush(index);
}

}  // namespace quillon
