#pragma once
// Reading XML dictionaries a record at a time (XDXF's <ar>, TEI's <entry>)
// through expat, so that a file of any size takes the memory of its largest
// record. The input is untrusted: external entities and the external DTD
// are never loaded, parameter entities are not expanded, and expat's limit
// on entity amplification stops "billion laughs" documents. Entities that
// an unread DTD would declare (&nbsp; and the like) are read as the HTML
// entities of that name where they are among the common ones, else dropped.
//
// Encodings: UTF-8, UTF-16 (with its byte-order mark), ISO-8859-1 and
// US-ASCII as expat reads them, and Windows-1252. Line ends are read as
// line feeds.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bookdata/status.h"
#include "tools/vlx/input_stream.h"

namespace quillon {

// An element with its attributes and children, or a run of text (empty
// name). Names are local: a namespace prefix ("tei:entry") is dropped.
struct XmlNode {
    std::string name;
    std::string text;  // a text node's characters, UTF-8
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlNode> children;
    std::size_t line = 0;  // where the element starts

    bool is_text() const { return name.empty(); }
    // The attribute's value, or "" when it has none.
    std::string_view attribute(std::string_view attributeName) const;
    // The first child element of that name, or null.
    const XmlNode* child(std::string_view childName) const;
    // All the text within, in document order.
    std::string all_text() const;
};

// `text` with each run of white space as one space, and none at either end.
std::string collapse_spaces(std::string_view text);

struct XmlRecordHandler {
    // The elements handed over whole; one inside another stays part of it.
    std::vector<std::string> records;
    // The document element's start tag (no children), before any record.
    std::function<void(const XmlNode& root)> onRoot;
    // Each record once its end tag is read. An error stops the reading.
    std::function<Status(const XmlNode& record)> onRecord;
    // A record too large or too deeply nested to hold is left out, naming
    // its line.
    std::function<void(const std::string& message)> onWarning;
};

// A record larger than this (its text, names and attributes) is left out.
inline constexpr std::size_t kMaxXmlRecordBytes = 16u << 20;
// Elements nested deeper than this within a record leave it out.
inline constexpr std::size_t kMaxXmlRecordDepth = 200;

// Reads the whole input. Fails with "NAME:LINE: not well-formed XML: WHY"
// for a malformed or truncated document (code -2), or with the input's own
// read error.
Status read_xml_records(InputStream& input, const XmlRecordHandler& handler);

}  // namespace quillon
