/*
 * Reads XML as a stream through expat and builds a tree for one record at a time, so memory use
 * follows the largest record rather than the document. read_xml_records makes a Reader, whose run
 * feeds chunks to the parser; expat calls back into static functions that forward to start, end
 * and text. These share the depth counters, the record being built and the stack of its open
 * elements. A finished record goes to the handler and is then cleared; one that is too deep or too
 * large is left out with a warning.
 */
#include "tools/vlx/xml_reader.h"

// Debian's expat is built with DTD support, which its header declares the
// entity-amplification limits under only when told so.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "bookdata/codepage.h"

namespace quillon {

// A missing attribute and one with an empty value give the same result, an empty view.
std::string_view XmlNode::attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes)
        if (key == attributeName)
            return value;
    return {};
}

// Looks at direct children only and returns the first of that name, or null. The pointer refers
// into this node's children and holds only while they stay unchanged.
const XmlNode* XmlNode::child(std::string_view childName) const {
    for (const XmlNode& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

// Joins the text in document order, without separators: "ab<i>c</i>d" gives "abcd".
std::string XmlNode::all_text() const {
    if (is_text())
        return text;
    std::string out;
    for (const XmlNode& c : children)
        out += c.all_text();
    return out;
}

std::string collapse_spaces(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A space is written only after a character that isn't one, so leading space never gets in
        // and at most one is left to remove at the end: " a \n b " becomes "a b".
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out.push_back(c);
        else if (!out.empty() && out.back() != ' ')
            out.push_back(' ');
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

namespace {

// Cuts a namespace prefix off, so "tei:entry" becomes "entry". Names that differ only in their
// prefix are therefore treated as equal.
std::string local_name(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// The entities of HTML that dictionaries use most, for documents whose DTD
// (not read) would declare them.
constexpr std::pair<std::string_view, char32_t> kHtmlEntities[] = {
    {"nbsp", 0xA0},   {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026}, {"laquo", 0xAB},
    {"raquo", 0xBB},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D},
    {"middot", 0xB7}, {"deg", 0xB0},     {"copy", 0xA9},    {"reg", 0xAE},      {"sect", 0xA7},
    {"times", 0xD7},  {"shy", 0xAD},     {"bull", 0x2022},  {"trade", 0x2122},  {"euro", 0x20AC},
};

// Holds the input and the handler by reference, so both must outlive it. Outside a record `stack_`
// is empty and `recordDepth_` is 0; while a record is being dropped `stack_` is empty too, and
// `dropping_` tells the two states apart.
class Reader {
  public:
    Reader(InputStream& input, const XmlRecordHandler& handler)
        : input_(input), handler_(handler), parser_(XML_ParserCreate(nullptr)) {}
    ~Reader() {
        if (parser_)
            XML_ParserFree(parser_);
    }

    Status run() {
        if (!parser_)
            return Status::error(input_.name() + ": out of memory", StatusCode::NoMemory);
        // Expat passes this pointer as the first argument of the element, text and skipped-entity
        // callbacks, which cast it back to the Reader.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &Reader::on_start, &Reader::on_end);
        XML_SetCharacterDataHandler(parser_, &Reader::on_text);
        XML_SetSkippedEntityHandler(parser_, &Reader::on_skipped_entity);
        XML_SetUnknownEncodingHandler(parser_, &Reader::on_unknown_encoding, nullptr);
        // Never read the external DTD or expand parameter entities; no
        // external entity handler, so external entities are never loaded.
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
        // Entity expansion may grow the input at most a hundredfold, a ratio that is enforced only
        // once 1 MiB has been processed.
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, 100.0f);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, 1u << 20);
#endif
        for (;;) {
            // Reading straight into expat's own buffer saves a copy of each chunk.
            void* buffer = XML_GetBuffer(parser_, kChunk);
            if (!buffer)
                return Status::error(input_.name() + ": out of memory", StatusCode::NoMemory);
            Result<std::size_t> n = input_.read(static_cast<char*>(buffer), kChunk);
            if (!n)
                return n.status();
            // The empty read at the end of the input is still passed on: only this final call lets
            // expat report elements left open or a document without any.
            const bool last = *n == 0;
            if (XML_ParseBuffer(parser_, static_cast<int>(*n), last) != XML_STATUS_OK) {
                // A failing record handler stops the parser, which also makes this call fail. Its
                // own status has to be looked at first, or it would be reported as malformed XML.
                if (!failure_.is_ok())
                    return failure_;
                return Status::error(
                    input_.name() + ":" + std::to_string(XML_GetCurrentLineNumber(parser_)) +
                    ": not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(parser_)));
            }
            if (last)
                return Status::ok();
        }
    }

  private:
    static constexpr int kChunk = 1 << 16;

    static void on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Reader*>(self)->start(name, attributes);
    }
    static void on_end(void* self, const XML_Char*) {
        static_cast<Reader*>(self)->end();
    }
    static void on_text(void* self, const XML_Char* s, int length) {
        static_cast<Reader*>(self)->text(std::string_view(s, static_cast<std::size_t>(length)));
    }
    // An entity that isn't in the table leaves nothing in the text. One that is goes through
    // text() like ordinary characters, so "&ndash;" adds the UTF-8 form of U+2013.
    static void on_skipped_entity(void* self, const XML_Char* name, int isParameter) {
        if (isParameter)
            return;
        for (auto [entity, c] : kHtmlEntities) {
            if (entity == name) {
                std::string utf8;
                append_utf8(utf8, c);
                static_cast<Reader*>(self)->text(utf8);
                return;
            }
        }
    }
    // Expat asks here about encodings it doesn't know itself. The map gives the code point for
    // each single byte, so no convert function is needed; any other encoding makes the parse fail.
    static int on_unknown_encoding(void*, const XML_Char* name, XML_Encoding* info) {
        std::string lower;
        for (const char* p = name; *p; ++p)
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
        if (lower != "windows-1252" && lower != "cp1252")
            return XML_STATUS_ERROR;
        for (int b = 0; b < 256; ++b)
            info->map[b] = static_cast<int>(display_to_unicode(static_cast<std::uint8_t>(b)));
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    void start(const char* rawName, const char** attributes) {
        // Counted for every element, in or out of a record and even while dropping, so that end()
        // can tell which closing tag is the record's.
        ++depth_;
        const std::size_t line = XML_GetCurrentLineNumber(parser_);
        if (stack_.empty() && !dropping_) {
            std::string name = local_name(rawName);
            const bool record = std::find(handler_.records.begin(), handler_.records.end(), name) !=
                                handler_.records.end();
            // Comes before the record test, so a root element that is itself a record is reported
            // both ways.
            if (depth_ == 1 && handler_.onRoot) {
                XmlNode root;
                root.name = name;
                root.line = line;
                read_attributes(root, attributes);
                handler_.onRoot(root);
            }
            if (!record)
                return;
            recordDepth_ = depth_;
            // Reset before the record's attributes are counted, because read_attributes has also
            // added those of the root.
            recordBytes_ = 0;
            record_ = XmlNode{};
            record_.name = std::move(name);
            record_.line = line;
            read_attributes(record_, attributes);
            stack_.push_back(&record_);
            return;
        }
        if (dropping_)
            return;
        // The record itself is on the stack, so it counts as the first level.
        if (stack_.size() >= kMaxXmlRecordDepth) {
            drop("nested more than " + std::to_string(kMaxXmlRecordDepth) + " elements deep");
            return;
        }
        XmlNode& parent = *stack_.back();
        // Growing this list may move earlier siblings, but they are closed already. The stack
        // points only to open elements, here the parent and its ancestors, so its pointers stay
        // valid.
        XmlNode& node = parent.children.emplace_back();
        node.name = local_name(rawName);
        node.line = line;
        read_attributes(node, attributes);
        // The flat 64 bytes make a flood of tiny elements count towards the limit: an empty <b/>
        // adds 65.
        recordBytes_ += node.name.size() + 64;
        stack_.push_back(&node);
        // Has to come last, since dropping the record frees `node`.
        check_size();
    }

    void end() {
        // With records at depth 2, only a closing tag at depth 2 ends one. Depth is at least 1
        // here, so the 0 used outside records never matches.
        if (depth_ == recordDepth_) {
            recordDepth_ = 0;
            stack_.clear();
            if (dropping_) {
                dropping_ = false;
                if (handler_.onWarning)
                    handler_.onWarning(input_.name() + ":" + std::to_string(record_.line) + ": <" +
                                       record_.name + "> " + dropReason_ + "; left out");
            } else if (handler_.onRecord && failure_.is_ok()) {
                // The record is cleared right after this call, so a handler must not keep pointers
                // into it.
                if (Status s = handler_.onRecord(record_); !s) {
                    failure_ = s;
                    XML_StopParser(parser_, XML_FALSE);
                }
            }
            record_ = XmlNode{};
        } else if (!stack_.empty() && !dropping_) {
            // An element inside the record closes, and its parent takes the text and children that
            // follow.
            stack_.pop_back();
        }
        --depth_;
    }

    void text(std::string_view s) {
        if (stack_.empty() || dropping_)
            return;
        XmlNode& node = *stack_.back();
        // Expat may deliver one run of text in several pieces, which are joined in the last text
        // node. Text after a child element starts a new node, which keeps the order of mixed
        // content.
        if (node.children.empty() || !node.children.back().is_text())
            node.children.emplace_back();
        node.children.back().text.append(s);
        recordBytes_ += s.size();
        check_size();
    }

    void read_attributes(XmlNode& node, const char** attributes) {
        // Expat lists names and values in turn and ends with a null pointer.
        for (const char** a = attributes; a[0] && a[1]; a += 2) {
            node.attributes.emplace_back(local_name(a[0]), a[1]);
            recordBytes_ += std::strlen(a[0]) + std::strlen(a[1]);
        }
    }

    void check_size() {
        if (recordBytes_ > kMaxXmlRecordBytes)
            drop("is longer than " + std::to_string(kMaxXmlRecordBytes >> 20) + " MiB");
    }

    // Frees what was collected but keeps the record's name and line for the warning, which end()
    // gives at its closing tag. Until then start() and text() ignore what arrives.
    void drop(std::string reason) {
        dropping_ = true;
        dropReason_ = std::move(reason);
        stack_.clear();
        record_.children.clear();
        record_.children.shrink_to_fit();
    }

    InputStream& input_;
    const XmlRecordHandler& handler_;
    XML_Parser parser_;
    // The status of the record handler that failed; once set, no further record is handed over.
    Status failure_;
    std::size_t depth_ = 0;
    std::size_t recordDepth_ = 0;  // 0: outside a record
    // An estimate from names, attributes and text, not the memory really used.
    std::size_t recordBytes_ = 0;
    bool dropping_ = false;
    std::string dropReason_;
    XmlNode record_;
    std::vector<XmlNode*> stack_;  // the open elements of the record
};

}  // namespace

// Records are handed over as they are read, so when this returns an error the handler may already
// have received those before it.
Status read_xml_records(InputStream& input, const XmlRecordHandler& handler) {
    Reader reader(input, handler);
    return reader.run();
}

}  // namespace quillon
