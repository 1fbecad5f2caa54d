#pragma once
// Building the text of an imported entry line by line from pieces of
// source text (UTF-8), for the importers of structured formats (XDXF, TEI,
// Wiktionary): each piece is converted to code page 850 against the entry,
// runs of white space become one space, and braces of the source become
// parentheses, so that only references are colour codes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vlx/import_book.h"

namespace quillon {

class EntryLines {
  public:
    // The style of a line chosen from its text when it ends: kSenseStyle
    // when it starts with a sense number, else kTextStyle.
    static constexpr int kAutoStyle = -1;

    EntryLines(ImportCollector& collector, ImportCollector::Entry& entry)
        : collector_(collector), entry_(entry) {}

    // Text after the headword on the headword line.
    void headword_text(std::string_view utf8);
    // Starts a line (ending the one open): `marker` (UTF-8), when given,
    // is an explicit sense marker for the label column (sense_labels.h).
    void begin_line(int style, std::string_view marker = {});
    void text(std::string_view utf8);
    // A reference to another headword: a magenta stretch.
    void reference(std::string_view utf8);
    // A blue stretch.
    void blue(std::string_view utf8);
    // A line of references of one kind ("syn", "ant", other): "Synonym:",
    // "Antonym:" or "See also:", then each target a magenta stretch.
    void relation_line(std::string_view type, const std::vector<std::string>& targets);
    // Ends the open line; an empty one is dropped.
    void end_line();
    // Whether the open line (or the headword text, before any line) has
    // text yet.
    bool line_has_text() const;

    // The entry's text: the headword line, then the lines; to hand to
    // ImportCollector::add_built.
    std::string take();

  private:
    void append(std::string_view cp850);
    static void append_to(std::string& target, std::string_view cp850);
    std::string convert(std::string_view utf8);

    ImportCollector& collector_;
    ImportCollector::Entry& entry_;
    std::string headwordRest_;
    std::string lines_;
    bool open_ = false;
    int style_ = kTextStyle;
    std::string marker_;
    std::string line_;
};

// Adds the text an EntryLines built for `entry` (whose headword is keys[0])
// and gives each other key an entry "See {headword}.".
void add_keyed_entry(ImportCollector& collector, ImportCollector::Entry& entry,
                     std::string_view text, const std::vector<std::string>& keys,
                     const std::string& where);

}  // namespace quillon
