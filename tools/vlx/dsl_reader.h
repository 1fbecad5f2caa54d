#pragma once
// Reading a DSL dictionary source into its headers and cards.
//
// A DSL file is text in UTF-16LE (the usual form, with or without the
// byte-order mark FF FE), UTF-16BE (FE FF) or UTF-8 (with or without
// EF BB BF); lines end in LF or CR LF. It begins with header lines
// (#NAME "...", #INDEX_LANGUAGE "...", #CONTENTS_LANGUAGE "..."), then
// holds cards: one or more headword lines at column 0, which share the
// card, followed by its text lines, each indented by a tab or spaces.
// Blank lines between cards mean nothing. {{...}} is a comment, also over
// several lines; a backslash escapes the next character.
//
// The reader decodes one line at a time from the bytes it is given, so the
// input is held once, as it came.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

struct DslHeaders {
    std::string name;  // #NAME, UTF-8, quotes removed
    std::string indexLanguage;
    std::string contentsLanguage;
};

struct DslCard {
    std::size_t line = 0;                // the line of its first headword, from 1
    std::vector<std::string> headwords;  // the headword lines as written, UTF-8
    std::vector<std::string> body;       // its text lines, indentation removed
    std::vector<std::size_t> bodyLines;  // the line of each text line
    // A line of the card that is not text in the file's encoding; the card
    // is then to be skipped (0: none).
    std::size_t badLine = 0;
};

class DslReader {
  public:
    // Reads the encoding and the header lines of `bytes`, which must outlive
    // the reader. Fails, naming `name` and the offset, for UTF-16 text that
    // ends in the middle of a character.
    static Result<DslReader> open(std::string_view bytes, const std::string& name);

    const DslHeaders& headers() const { return headers_; }

    // The next card; false after the last. Text lines before the first
    // headword and headwords without text are skipped, each with a warning
    // (FILE:LINE: ...) added to `warnings`.
    bool next(DslCard& card, std::vector<std::string>& warnings);

  private:
    enum class Encoding { Utf8, Utf16Le, Utf16Be };
    DslReader(std::string_view bytes, std::string name, Encoding encoding, std::size_t start)
        : bytes_(bytes), name_(std::move(name)), encoding_(encoding), pos_(start) {}

    // The next line without its line end and comments; false at the end.
    // `malformed` is set when it is not text in the file's encoding.
    bool next_line(std::string& line, bool& malformed);
    bool decode_line(std::string& line);
    void strip_comments(std::string& line);

    std::string_view bytes_;
    std::string name_;
    Encoding encoding_;
    std::size_t pos_;
    std::size_t lineNumber_ = 0;
    bool inComment_ = false;
    DslHeaders headers_;
    // A line read ahead: the headword that begins the next card.
    bool havePending_ = false;
    std::string pending_;
    bool pendingMalformed_ = false;
    std::size_t pendingNumber_ = 0;
};

}  // namespace quillon
