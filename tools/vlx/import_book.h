#pragma once
// What the importers share: collecting entries in source order, shaping
// their text into entry lines with the markup of entry text, and counting
// what the conversion to code page 850 changed.
//
// Imported entries use three line styles, all with empty labels:
//   kHeadwordStyle  the headword line; the headword itself red
//   kTextStyle      definitions and other text
//   kSenseStyle     a numbered sense ("1.", "2:", "n 1:")
// "{" and "}" in imported text stay colour codes: dictd's cross-references
// ({apple}) are shown as magenta stretches.

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bookdata/book_writer.h"
#include "bookdata/token_maps.h"
#include "tools/vlx/transliterate.h"

namespace quillon {

inline constexpr int kHeadwordStyle = 8;
inline constexpr int kTextStyle = 9;
inline constexpr int kSenseStyle = 10;
// Examples (XDXF's, TEI's and Wiktionary's), drawn blue; label 7 stays empty.
inline constexpr int kExampleStyle = 7;
// Paragraphs are cut into lines of at most this many bytes, well inside the
// reader's signed 16-bit line length; the entry window wraps them anyway.
inline constexpr std::size_t kMaxImportedLine = 4000;
// An entry holds at most this many lines and colour stretches (the reader
// counts both in signed 16 bits); text beyond them is left out.
inline constexpr std::size_t kMaxImportedLines = 30000;
inline constexpr std::size_t kMaxImportedRuns = 30000;
// Source text of one entry beyond this many bytes cannot fit those lines.
inline constexpr std::size_t kMaxImportedBytes = kMaxImportedLines * kMaxImportedLine;
// Longer headwords are left out: no one types them, and their stored keys
// must fit an index page.
inline constexpr std::size_t kMaxImportedHeadword = 300;

// Appends one entry line: the escape pair of `style`, then `text` (code page
// 850, without line feeds), cut at spaces into several lines of the same
// style when it is longer than kMaxImportedLine. Returns the lines added.
std::size_t append_entry_line(std::string& entryText, int style, std::string_view text);

// Appends the headword line: the escape pair of kHeadwordStyle, `headword`
// in red, then `rest`. Braces in the headword become parentheses so that
// they do not end the red stretch.
std::size_t append_headword_line(std::string& entryText, std::string_view headword,
                                 std::string_view rest);

// Appends a line "See {TARGET}." that sends the reader to the entry of
// another headword (code page 850).
std::size_t append_see_line(std::string& entryText, std::string_view target);

// Whether `text` begins with `headword`, ignoring ASCII case, at a word
// boundary.
bool text_begins_with_headword(std::string_view text, std::string_view headword);

// Whether a paragraph starts with a sense number or a usage marker
// ("1.", "2:", "3)", "(b)", "n 1:", "adj 2:", "Syn:", "Note:").
bool starts_with_marker(std::string_view paragraph);
// Whether it starts with a numbered sense (the kSenseStyle lines).
bool starts_with_sense_number(std::string_view paragraph);

enum class TextShape {
    // dictd's text: wrapped at a fixed width, the headword line first.
    Wrapped,
    // One entry line per line of text; the headword line is made.
    Lines,
    // dictd's text with its paragraphs already joined, one to a line
    // (join_wrapped_lines): the headword line first, as in Wrapped.
    Paragraphs,
    // Entry lines already made, escape pairs and all, the headword line
    // first (the DSL importer's).
    Formed,
};

// Shapes plain text, already in code page 850 and split at line feeds, into
// entry lines after a headword line; returns the lines added. Wrapped text
// is joined back into paragraphs: a line continues the paragraph before it
// when no blank line separates them, it starts with no marker, it is
// indented at least as far as the paragraph's first line, and the line
// before it was long enough to have been wrapped. When its first paragraph
// begins with the headword it becomes the headword line. Blank lines between
// paragraphs are kept as one empty line.
std::size_t append_shaped_text(std::string& entryText, std::string_view headword,
                               std::string_view text, TextShape shape);

struct ImportSummary {
    std::size_t sourceEntries = 0;      // entries read from the source
    std::size_t skippedHeadwords = 0;   // headwords a book cannot store
    std::size_t truncatedEntries = 0;   // entries that reached kMaxImportedLines
    TextChanges changes;                // characters transliterated or lost
    std::size_t headwordsAffected = 0;  // entries whose headword or text changed
    std::uint64_t bytesIn = 0;          // bytes of the source files
    std::size_t droppedMedia = 0;       // sound and picture files left out
    std::vector<std::string> warnings;  // at most a few, with their file and place
};

// Collects the entries of an import in source order. Entries with the same
// headword are merged into one, their texts in source order.
class ImportCollector {
  public:
    // Converts `headword` (source text) to code page 850 and returns the
    // entry it names, creating it; null when a book cannot store the
    // headword (then it is counted and warned about, naming `where`).
    struct Entry;
    Entry* entry(std::string_view headword, const std::string& where);

    // A headword converted ahead (headword_of may run on any thread), for
    // entry(const Headword&, ...), which does the rest of entry().
    struct Headword {
        std::string display;  // as entry() stores it
        TextChanges changes;  // of its conversion
        bool storable = false;
    };
    static Headword headword_of(std::string_view headword);
    Entry* entry(const Headword& headword, const std::string& where);

    // Makes room for about `headwords` distinct headwords ahead, so that a
    // large source does not rehash them again and again.
    void expect(std::size_t headwords) {
        if (byHeadword_.size() == 0)
            byHeadword_ = HeadwordMap(headwords);
    }

    // The headword as entry() stores it, and whether a book can store it;
    // counts nothing.
    static std::string display_form(std::string_view headword, bool& storable);

    // Converts source text to code page 850, counting the changes against
    // `entry`.
    std::string convert(Entry& entry, std::string_view text);
    // Counts the changes of a conversion made elsewhere against `entry`.
    void count_changes(Entry& entry, const TextChanges& changes);

    // Appends shaped text (append_shaped_text). Text of TextShape::Lines or
    // Formed merged into an entry keeps the one headword line, after an
    // empty line.
    // An entry takes text up to kMaxImportedLines lines and kMaxImportedRuns
    // colour stretches; the rest is left out with a warning.
    void add_shaped(Entry& entry, std::string_view book_text, TextShape shape);

    // Appends entry text an importer built itself (code page 850, escape
    // pairs of its own styles), the headword line first. Merged into an
    // entry that has lines it keeps the one headword line, after an empty
    // line. The limits of add_shaped hold.
    void add_built(Entry& entry, std::string_view entryText);
    // Text shaped ahead (shape may run on any thread): the entry lines of
    // append_shaped_text under `headword`, which must be the entry's, with
    // the text cut first as add_shaped cuts it.
    struct Shaped {
        std::string text;
        std::size_t lines = 0;
        std::size_t runs = 0;
        TextChanges changes;  // for the caller's use
    };
    static Shaped shape(std::string_view headword, std::string_view book_text, TextShape shape);
    // As add_shaped for text of TextShape::Wrapped or Paragraphs.
    void add_shaped(Entry& entry, Shaped&& shaped);

    // Appends append_see_line(target) to the entry.
    void add_see(Entry& entry, std::string_view target);

    // Merges case twins where one of them ("dog") holds nothing but the
    // "See {...}" lines made for it: those lines join the twin that has a
    // text of its own ("Dog"), after that text, and the stub goes. Twins
    // that each have a text, and headwords that differ by accents, stay.
    void merge_case_twins();

    ImportSummary& summary() { return summary_; }
    std::vector<BookEntry> take_entries();

    // Keeps a warning for the summary (the first few), naming its file and
    // place.
    void warn(std::string message);

    // Labels the source gives its styles itself (the entry objects of vlx
    // entry --json): the book then takes them as they are, and no markers
    // are moved into labels. False when `style` has another label already,
    // which stays.
    bool give_label(int style, const std::string& label);
    const std::optional<std::array<std::string, 66>>& given_labels() const { return givenLabels_; }

    struct Entry {
        BookEntry book;
        std::size_t lines = 0;
        std::size_t runs = 0;  // colour stretches, counted generously
        bool changed = false;
        bool full = false;
        bool ownText = false;  // holds more than "See {...}" lines
        bool merged = false;   // joined a case twin; not written
        std::string where;     // the file and place of its first source entry
    };

  private:
    void add_shaped_whole(Entry& entry, std::string_view book_text, TextShape shape);
    void check_added(Entry& entry, std::size_t before, std::size_t linesBefore);
    // Cuts the entry's text at `cut` and marks it full, with a warning.
    void cut_entry(Entry& entry, std::size_t cut);
    void add_see_line_text(Entry& entry, std::string_view line);

    std::deque<Entry> entries_;  // stable addresses for entry()
    // Headword to its entry's number: one flat table, where a map of
    // strings would allocate twice per headword.
    using HeadwordMap = text_vocab::UnitMap;
    HeadwordMap byHeadword_;
    ImportSummary summary_;
    std::optional<std::array<std::string, 66>> givenLabels_;
    std::array<bool, 66> labelGiven_{};
};

struct ImportOptions {
    std::string output;        // the book to write
    std::string title;         // UTF-8; empty: the importer's default
    std::string language;      // a normal language tag ("fr", "en_GB"), or none
    BookWriterOptions writer;  // the layout; page size 0 lets the writer choose
};

// Writes the collected book: the title and the import's labels, then
// write_book and the file. Prints the one-line summary to `out`, warnings
// and errors to `err`, and returns the exit code.
int finish_import(const std::string& command, ImportCollector& collector,
                  const std::string& defaultTitle, const ImportOptions& options, std::ostream& out,
                  std::ostream& err);

// The title a book gets from a dictionary's own name, when it fits, or else
// from `fallback` (a file name), cut to 19 bytes.
std::string import_title(std::string_view dictionaryName, std::string_view fallback);

}  // namespace quillon
