/*
 * Turns the <ar> records of a streamed XML document into collector entries. import_xdxf gives
 * read_xml_records a handler whose callbacks share its local variables: the root callback notes
 * the root's name, line and format, and the record callback relies on them. For an article it
 * gathers the keys, opens an entry under the first one, and lets VisualArticle or LogicalArticle
 * write into one EntryLines object. The finished lines are then stored together with the full key
 * list. Title records fill in the dictionary's name instead.
 */
#include "tools/vlx/import_xdxf.h"

#include <algorithm>
#include <vector>

#include "tools/vlx/import_lines.h"
#include "tools/vlx/xml_reader.h"

namespace quillon {

namespace {

// A key's text: with its optional parts (`withOptional`) or without, and
// never its <nu> parts, which are not searched for.
void key_text(const XmlNode& node, bool withOptional, std::string& out) {
    // Recurses through other markup, so text nested in it still counts. For
    // <k>colo<opt>u</opt>r</k> the result is "colour" with optional parts and "color" without.
    for (const XmlNode& c : node.children) {
        if (c.is_text())
            out += c.text;
        else if (c.name == "nu" || (c.name == "opt" && !withOptional))
            continue;
        else
            key_text(c, withOptional, out);
    }
}

// The order of `keys` matters: the first becomes the entry's headword and the rest follow it on
// the headword line. The full spelling is therefore added before the brief one.
void collect_keys(const XmlNode& ar, std::vector<std::string>& keys) {
    auto add = [&](std::string key) {
        // Duplicates are looked for after collapsing, and a key that collapses to nothing is
        // dropped, so `keys` can end up empty.
        key = collapse_spaces(key);
        if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(std::move(key));
    };
    for (const XmlNode& c : ar.children) {
        if (c.name != "k")
            continue;
        std::string full, brief;
        key_text(c, true, full);
        key_text(c, false, brief);
        // A key without <opt> yields the same text twice, and the second add() drops it.
        add(full);
        add(brief);
    }
}

// The old visual form: the article's text as it is laid out, a line of the
// source a line of the entry, the first line (the keys') the headword line.
class VisualArticle {
  public:
    explicit VisualArticle(EntryLines& lines) : lines_(lines) {}

    // An element with no rule of its own is transparent: its children are walked in place, so
    // their text stays on the current line.
    void walk(const XmlNode& node) {
        for (const XmlNode& c : node.children) {
            if (c.is_text()) {
                text(c.text);
                continue;
            }
            // The keys are already on the headword line, put there by import_xdxf, so their text
            // must not be written again.
            if (c.name == "k" || c.name == "rref")
                continue;
            if (c.name == "kref") {
                lines_.reference(c.all_text());
            } else if (c.name == "tr") {
                lines_.text("[" + collapse_spaces(c.all_text()) + "]");
            } else if (c.name == "ex") {
                lines_.blue(c.all_text());
            } else if (c.name == "br") {
                new_line();
            } else {
                walk(c);
            }
        }
    }

  private:
    // Each newline closes one piece and opens a line: "a\nb" writes "a", begins a line, then
    // writes "b". Without a newline `end` is npos and substr takes the whole rest.
    void text(std::string_view s) {
        for (;;) {
            const std::size_t end = s.find('\n');
            lines_.text(s.substr(0, end));
            if (end == std::string_view::npos)
                return;
            new_line();
            s.remove_prefix(end + 1);
        }
    }
    void new_line() { lines_.begin_line(EntryLines::kAutoStyle); }

    // Borrowed from the caller, which takes the lines out after the walk.
    EntryLines& lines_;
};

// The logical form: <def> elements are senses, nested ones numbered.
class LogicalArticle {
  public:
    explicit LogicalArticle(EntryLines& lines) : lines_(lines) {}

    // Works in passes over the same children: transcriptions, grammar and senses are picked out
    // first, then loose content is written, then the senses. Transcriptions must go out before the
    // first begin_line, while the headword line is still the one being built.
    void article(const XmlNode& ar) {
        std::string part;
        // Points into ar.children, so the record must stay unchanged until the senses are written.
        std::vector<const XmlNode*> defs;
        for (const XmlNode& c : ar.children) {
            if (c.name == "tr")
                lines_.headword_text("[" + collapse_spaces(c.all_text()) + "]");
            else if (c.name == "gr")
                part = collapse_spaces(c.all_text());
            else if (c.name == "def")
                defs.push_back(&c);
        }
        // The article's text outside <def>, as one line.
        bool inline_text = false;
        // White space between elements does not count as text; otherwise an indented article would
        // get an empty line before its senses.
        for (const XmlNode& c : ar.children)
            if (c.is_text()
                    ? !collapse_spaces(c.text).empty()
                    : (c.name != "k" && c.name != "tr" && c.name != "gr" && c.name != "def"))
                inline_text = true;
        if (inline_text) {
            lines_.begin_line(kTextStyle);
            for (const XmlNode& c : ar.children)
                if (c.name != "k" && c.name != "tr" && c.name != "gr" && c.name != "def")
                    content(c);
        }
        // Top-level defs with a grammar of their own are parts of speech,
        // each numbering its own senses.
        const bool grouped =
            std::any_of(defs.begin(), defs.end(), [](const XmlNode* d) { return d->child("gr"); });
        // Each def is passed alone, so it is not numbered itself and its nested senses start again
        // from 1. A first def with grammar "n" holding just two defs gives "n 1." and "2."; the
        // next, with "v", gives "v 1." and "2.". The article's own grammar serves as a fallback
        // for the first def.
        if (grouped) {
            for (std::size_t i = 0; i < defs.size(); ++i)
                senses({defs[i]}, i == 0 ? part : std::string(), 1);
        } else {
            senses(defs, part, 1);
        }
    }

  private:
    // A def's grammar, when it has one of its own.
    static std::string grammar(const XmlNode& def) {
        const XmlNode* gr = def.child("gr");
        if (!gr)
            return {};
        std::string part = collapse_spaces(gr->all_text());
        // Final full stops go, so that "n." gives the marker "n 1." and not "n. 1.".
        while (!part.empty() && part.back() == '.')
            part.pop_back();
        return part;
    }

    // Writes one list of sibling senses and recurses for nested ones. `part` is the grammar handed
    // down by the caller, and `level` chooses the marker: numbers at 1, letters below. An empty
    // list writes nothing, which ends the recursion.
    void senses(const std::vector<const XmlNode*>& defs, const std::string& part, int level) {
        const bool numbered = defs.size() > 1;
        for (std::size_t i = 0; i < defs.size(); ++i) {
            const XmlNode& def = *defs[i];
            std::string ownPart = grammar(def);
            // A def's own grammar wins; the inherited one is shown at the first sibling and not
            // repeated at the others.
            std::string thisPart = ownPart.empty() ? (i == 0 ? part : std::string()) : ownPart;
            std::vector<const XmlNode*> inner;
            for (const XmlNode& c : def.children)
                if (c.name == "def")
                    inner.push_back(&c);
            // A def of nothing but senses passes its grammar on to them.
            bool own = false;
            // Examples, relations and etymology do not make a def count as having text of its own,
            // since they get separate lines further down.
            for (const XmlNode& c : def.children)
                if (c.is_text() ? !collapse_spaces(c.text).empty()
                                : (c.name != "def" && c.name != "gr" && c.name != "ex" &&
                                   c.name != "sr" && c.name != "etm"))
                    own = true;
            std::string marker;
            if (level == 1) {
                if (numbered)
                    marker = std::to_string(i + 1) + ".";
                // Grammar of up to 12 bytes fits into the label, as in "noun 1."; longer grammar
                // goes into the line's text instead.
                if (!thisPart.empty() && thisPart.size() <= 12 && (own || inner.empty()))
                    marker = marker.empty() ? thisPart : thisPart + " " + marker;
            } else if (numbered && i < 26) {
                // Letters run from "a)" to "z)"; from the 27th sibling on there is no marker.
                marker = std::string(1, static_cast<char>('a' + i)) + ")";
            }
            if (own || inner.empty()) {
                // Level 1 markers become the line's label, while letters are written as ordinary
                // text in front of the sense.
                const bool label = level == 1 && !marker.empty();
                lines_.begin_line(label ? kSenseStyle : kTextStyle, label ? marker : "");
                if (!label && !marker.empty())
                    lines_.text(marker + " ");
                // Catches the grammar that the label did not take: "transitive verb" has 15 bytes
                // and appears as "(transitive verb) ". Below level 1 it is written here whatever
                // its length.
                if (!thisPart.empty() && (thisPart.size() > 12 || level > 1))
                    lines_.text("(" + thisPart + ") ");
                for (const XmlNode& c : def.children)
                    if (c.name != "def" && c.name != "gr" && c.name != "ex" && c.name != "sr" &&
                        c.name != "etm")
                        content(c);
                lines_.end_line();
                senses(inner, std::string(), level + 1);
            } else {
                // A def that merely wraps others writes no line, so its children keep the same
                // level and inherit its grammar.
                senses(inner, thisPart, level);
            }
            // Runs after the nested senses, so a def's examples, relations and etymology follow
            // them, in source order. Wrapping defs get theirs here too.
            for (const XmlNode& c : def.children) {
                if (c.name == "ex")
                    example(c);
                else if (c.name == "sr")
                    relations(c);
                else if (c.name == "etm") {
                    lines_.begin_line(kTextStyle);
                    lines_.text("Etymology: ");
                    content(c);
                }
            }
            lines_.end_line();
        }
    }

    // Without <ex_orig> the whole text is used. With it, each <ex_tran> is appended after a dash:
    // "Guten Tag" and "Good day" give "Guten Tag — Good day".
    void example(const XmlNode& ex) {
        lines_.begin_line(kExampleStyle);
        const XmlNode* orig = ex.child("ex_orig");
        if (!orig) {
            lines_.blue(ex.all_text());
        } else {
            std::string text = collapse_spaces(orig->all_text());
            for (const XmlNode& c : ex.children)
                if (c.name == "ex_tran")
                    text += " \xE2\x80\x94 " + collapse_spaces(c.all_text());
            lines_.blue(text);
        }
        lines_.end_line();
    }

    // Writes one relation line for each direct <kref> and passes over anything else, loose text
    // included.
    void relations(const XmlNode& sr) {
        for (const XmlNode& c : sr.children) {
            if (c.name != "kref")
                continue;
            lines_.relation_line(c.attribute("type"), {collapse_spaces(c.all_text())});
        }
    }

    // Writes one node into the current line. Unknown elements are transparent, while <k> and
    // <rref> are dropped with their text.
    void content(const XmlNode& node) {
        if (node.is_text()) {
            lines_.text(node.text);
            return;
        }
        if (node.name == "kref") {
            lines_.reference(node.all_text());
        } else if (node.name == "tr") {
            lines_.text("[" + collapse_spaces(node.all_text()) + "]");
        } else if (node.name == "br") {
            lines_.begin_line(kTextStyle);
        } else if (node.name == "ex") {
            // example() ends its own line, so a new text line must be opened for whatever follows
            // in the sense.
            example(node);
            lines_.begin_line(kTextStyle);
        } else if (node.name == "rref" || node.name == "k") {
        } else {
            for (const XmlNode& c : node.children)
                content(c);
        }
    }

    EntryLines& lines_;
};

bool has_def(const XmlNode& ar) {
    return ar.child("def") != nullptr;
}

}  // namespace

Status import_xdxf(InputStream& input, ImportCollector& collector, std::string& dictionaryName) {
    bool visual = true;
    bool sawRoot = false;
    std::size_t rootLine = 1;
    XmlRecordHandler handler;
    handler.records = {"ar", "meta_info", "full_name", "full_title"};
    handler.onRoot = [&](const XmlNode& root) {
        rootLine = root.line;
        sawRoot = root.name == "xdxf";
        // Any value but "logical", a missing attribute included, selects the visual form.
        visual = root.attribute("format") != "logical";
    };
    handler.onWarning = [&](const std::string& message) { collector.warn(message); };
    handler.onRecord = [&](const XmlNode& record) -> Status {
        const std::string where = input.name() + ":" + std::to_string(record.line);
        // Checked at each record, so a document of another kind fails at its first matching
        // element and adds no entries.
        if (!sawRoot)
            return Status::error(where + ": not an XDXF dictionary (no <xdxf> element)");
        if (record.name == "full_name" || record.name == "full_title") {
            // The first name found is kept, and so is one the caller has already set.
            if (dictionaryName.empty())
                dictionaryName = collapse_spaces(record.all_text());
            return Status::ok();
        }
        if (record.name == "meta_info") {
            for (const char* field : {"title", "full_title"})
                if (const XmlNode* t = record.child(field); t && dictionaryName.empty())
                    dictionaryName = collapse_spaces(t->all_text());
            return Status::ok();
        }
        std::vector<std::string> keys;
        collect_keys(record, keys);
        if (keys.empty()) {
            collector.warn(where + ": an article without a key; left out");
            return Status::ok();
        }
        // A null entry means this article is skipped without failing the import.
        ImportCollector::Entry* entry = collector.entry(keys[0], where);
        if (!entry)
            return Status::ok();
        EntryLines lines(collector, *entry);
        // The other keys on the headword line.
        for (std::size_t i = 1; i < keys.size(); ++i)
            lines.headword_text(", " + keys[i]);
        // An article with a <def> is laid out by its senses even when the root does not declare
        // the logical form.
        if (visual && !has_def(record)) {
            VisualArticle(lines).walk(record);
        } else {
            LogicalArticle(lines).article(record);
        }
        add_keyed_entry(collector, *entry, lines.take(), keys, where);
        return Status::ok();
    };
    // A reader's error is returned before the root is checked, so malformed input is reported as
    // such.
    if (Status s = read_xml_records(input, handler); !s)
        return s;
    // Covers a document that has no matching records, where the check in onRecord never ran.
    if (!sawRoot)
        return Status::error(input.name() + ":" + std::to_string(rootLine) +
                             ": not an XDXF dictionary (no <xdxf> element)");
    return Status::ok();
}

}  // namespace quillon
