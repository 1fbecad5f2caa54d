/*
 * Turns a TEI document into dictionary entries, one XML record at a time. The root element decides
 * whether the document is TEI at all; title and entry records are handled after it. For an entry,
 * headwords, pronunciations and grammar are gathered first, then a short-lived Entry writes the
 * senses into the same EntryLines, and the finished lines go to the collector under the gathered
 * headwords. Element text goes through collapse_spaces before it is compared or stored, so line
 * breaks in the XML make no difference.
 */
#include "tools/vlx/import_tei.h"

#include <algorithm>
#include <vector>

#include "tools/vlx/import_lines.h"
#include "tools/vlx/xml_reader.h"

namespace quillon {

namespace {

// Keeps the order of first appearance and drops empty and repeated items, so callers can take a
// non-empty list to mean there is something to print. Adding "Haus", "", "Heim", "Haus" leaves
// "Haus", "Heim".
void add_unique(std::vector<std::string>& list, std::string item) {
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(std::move(item));
}

// The separator goes in once out has text, so an empty first item would leave no trace; the lists
// passed here are built by add_unique and hold no empty items.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : std::string(separator)) + item;
    return out;
}

struct Grammar {
    std::string part;               // <pos>
    std::vector<std::string> more;  // <gen>, <num>, <number>, <tns>, ...
};

// Adds to g rather than replacing it, so several groups, nested ones included, build up one
// Grammar. The first pos with text becomes part and a later one falls through to more: "n" then
// "v" gives part "n" and more {"v"}.
void read_grammar(const XmlNode& gramGrp, Grammar& g) {
    for (const XmlNode& c : gramGrp.children) {
        if (c.is_text())
            continue;
        if (c.name == "gramGrp")
            read_grammar(c, g);
        else if (c.name == "pos" && g.part.empty())
            g.part = collapse_spaces(c.all_text());
        else
            add_unique(g.more, collapse_spaces(c.all_text()));
    }
}

// The headwords and pronunciations of an entry's forms; an inflected or
// variant form (a <form> within a <form>) adds no headword.
void read_forms(const XmlNode& node, std::vector<std::string>& orths,
                std::vector<std::string>& prons, Grammar& g, bool top) {
    for (const XmlNode& c : node.children) {
        if (c.name == "orth" && top)
            add_unique(orths, collapse_spaces(c.all_text()));
        else if (c.name == "pron")
            add_unique(prons, collapse_spaces(c.all_text()));
        else if (c.name == "gramGrp")
            read_grammar(c, g);
    }
}

// A cit of another type, or of none, is taken by sense() for an example.
bool is_translation(const XmlNode& cit) {
    std::string_view type = cit.attribute("type");
    return type == "trans" || type == "translation" || type == "translationEquivalent";
}

// The texts of a <cit>'s quotes (P5) or a <trans>'s <tr> (P4).
void quotes(const XmlNode& node, std::vector<std::string>& out) {
    // Looks at direct children only; example() relies on this to keep a quotation apart from the
    // translation in a cit inside it.
    for (const XmlNode& c : node.children)
        if (c.name == "quote" || c.name == "tr")
            add_unique(out, collapse_spaces(c.all_text()));
}

// Writes the senses of one record. It borrows the EntryLines, which must outlive it, and keeps the
// entry's part of speech as the fallback for homographs that name none.
class Entry {
  public:
    Entry(EntryLines& lines, std::string part) : lines_(lines), part_(std::move(part)) {}

    // The senses of an entry, or the entry itself as its one sense (P4
    // entries and senseless ones put their translations there).
    void senses(const XmlNode& entry) {
        // Homographs (<hom>) each have their grammar and senses.
        bool homographs = false;
        for (const XmlNode& c : entry.children) {
            if (c.name != "hom")
                continue;
            homographs = true;
            Grammar g;
            for (const XmlNode& h : c.children)
                if (h.name == "gramGrp")
                    read_grammar(h, g);
            // Set before senses_of, because sense() prints it on this homograph's first sense.
            homGrammar_ = joined(g.more, ", ");
            senses_of(c, g.part.empty() ? part_ : g.part);
        }
        homGrammar_.clear();
        if (!homographs)
            senses_of(entry, part_);
    }

  private:
    void senses_of(const XmlNode& node, const std::string& part) {
        std::vector<const XmlNode*> senses;
        for (const XmlNode& c : node.children)
            if (c.name == "sense")
                senses.push_back(&c);
        if (senses.empty()) {
            sense(node, "", part, 1);
            return;
        }
        // A lone sense gets no number, and the part of speech is handed to the first sense only,
        // so it isn't repeated down the list: "n" with two senses gives the markers "n 1." and
        // "2.".
        for (std::size_t i = 0; i < senses.size(); ++i)
            sense(*senses[i], senses.size() > 1 ? std::to_string(i + 1) + "." : "",
                  i == 0 ? part : std::string(), 1);
    }

    // Sorts the children into lists before writing, so translations, definitions and notes come
    // out in this order whatever their order in the XML. Level 1 senses can have a marker; deeper
    // ones come from the recursion at the end and are written as plain text lines led by their
    // letter.
    void sense(const XmlNode& s, const std::string& number, std::string part, int level) {
        Grammar g;
        std::vector<std::string> translations, usages, defs, notes;
        std::vector<const XmlNode*> examples, refs, inner;
        for (const XmlNode& c : s.children) {
            if (c.is_text())
                continue;
            if (c.name == "gramGrp")
                read_grammar(c, g);
            else if ((c.name == "cit" && is_translation(c)) || c.name == "trans")
                quotes(c, translations);
            else if (c.name == "cit" || c.name == "eg")
                examples.push_back(&c);
            else if (c.name == "usg" || c.name == "lbl")
                add_unique(usages, collapse_spaces(c.all_text()));
            else if (c.name == "def")
                add_unique(defs, collapse_spaces(c.all_text()));
            else if (c.name == "note")
                add_unique(notes, collapse_spaces(c.all_text()));
            else if (c.name == "xr" || c.name == "ref")
                refs.push_back(&c);
            else if (c.name == "sense")
                inner.push_back(&c);
        }
        // Overrides what the caller passed, so a sense after the first can still show a part of
        // speech of its own.
        if (!g.part.empty())
            part = g.part;
        std::string marker = number;
        // The limit is in bytes. "n" and "1." make the marker "n 1."; "intransitive verb", at 17
        // bytes, leaves the marker as "1." and goes in parentheses at the start of the text.
        if (level == 1 && !part.empty() && part.size() <= 12)
            marker = number.empty() ? part : part + " " + number;
        const bool label = level == 1 && !marker.empty();
        lines_.begin_line(label ? kSenseStyle : kTextStyle, label ? marker : "");
        if (!label && !number.empty())
            lines_.text(number + " ");
        if (level == 1 && part.size() > 12)
            lines_.text("(" + part + ") ");
        // An empty number means a lone sense and "1." the first of several, so the homograph's
        // grammar is printed once.
        if (level == 1 && !homGrammar_.empty() && (number.empty() || number == "1."))
            lines_.text(homGrammar_ + " ");
        if (!g.more.empty())
            lines_.text(joined(g.more, ", ") + " ");
        if (!usages.empty())
            lines_.text("(" + joined(usages, ", ") + ") ");
        lines_.text(joined(translations, ", "));
        if (!defs.empty())
            lines_.text((translations.empty() ? "" : "; ") + joined(defs, "; "));
        if (!notes.empty())
            lines_.text(" (" + joined(notes, "; ") + ")");
        // Closed before the examples and inner senses, as these begin lines of their own.
        lines_.end_line();
        for (const XmlNode* ex : examples)
            example(*ex);
        for (const XmlNode* r : refs)
            reference(*r);
        // Letters run from a) to z); a 27th inner sense and those after it get none.
        for (std::size_t i = 0; i < inner.size(); ++i)
            sense(*inner[i], i < 26 ? std::string(1, static_cast<char>('a' + i)) + ")" : "",
                  std::string(), level + 1);
    }

    void example(const XmlNode& cit) {
        std::vector<std::string> said, translated;
        quotes(cit, said);
        for (const XmlNode& c : cit.children)
            if (c.name == "cit" || c.name == "trans")
                quotes(c, translated);
        // An eg with bare text has no quote element, so its whole text is used.
        if (said.empty())
            add_unique(said, collapse_spaces(cit.all_text()));
        std::string text = joined(said, " / ");
        if (!translated.empty())
            text += " \xE2\x80\x94 " + joined(translated, ", ");
        lines_.begin_line(kExampleStyle);
        lines_.blue(text);
        lines_.end_line();
    }

    void reference(const XmlNode& xr) {
        std::vector<std::string> targets;
        // A bare ref is itself the target, while an xr is searched for the ref elements in it; its
        // other text, such as a leading "see", is not kept.
        if (xr.name == "ref") {
            add_unique(targets, collapse_spaces(xr.all_text()));
        } else {
            for (const XmlNode& c : xr.children)
                if (c.name == "ref")
                    add_unique(targets, collapse_spaces(c.all_text()));
        }
        lines_.relation_line(xr.attribute("type"), targets);
    }

    EntryLines& lines_;
    std::string part_;
    std::string homGrammar_;  // of the homograph whose senses are read
};

}  // namespace

Status import_tei(InputStream& input, ImportCollector& collector, std::string& dictionaryName) {
    bool sawRoot = false;
    std::size_t rootLine = 1;
    XmlRecordHandler handler;
    handler.records = {"entry", "titleStmt"};
    handler.onRoot = [&](const XmlNode& root) {
        rootLine = root.line;
        sawRoot = root.name == "TEI" || root.name == "TEI.2" || root.name == "teiCorpus";
    };
    handler.onWarning = [&](const std::string& message) { collector.warn(message); };
    handler.onRecord = [&](const XmlNode& record) -> Status {
        const std::string where = input.name() + ":" + std::to_string(record.line);
        // Refuses a document with some other root at its first record; the check after reading
        // covers one without records.
        if (!sawRoot)
            return Status::error(where + ": not a TEI document (no <TEI> element)");
        if (record.name == "titleStmt") {
            // The first title with text wins, and a name already set by the caller is kept.
            if (const XmlNode* title = record.child("title"); title && dictionaryName.empty())
                dictionaryName = collapse_spaces(title->all_text());
            return Status::ok();
        }
        std::vector<std::string> orths, prons;
        Grammar g;
        for (const XmlNode& c : record.children) {
            if (c.name == "form")
                read_forms(c, orths, prons, g, true);
            else if (c.name == "gramGrp")
                read_grammar(c, g);
        }
        if (orths.empty()) {
            collector.warn(where + ": an entry without a headword (<form><orth>); left out");
            return Status::ok();
        }
        ImportCollector::Entry* entry = collector.entry(orths[0], where);
        if (!entry)
            return Status::ok();
        EntryLines lines(collector, *entry);
        // orths[0] already names the entry, so the further headwords start at 1.
        for (std::size_t i = 1; i < orths.size(); ++i)
            lines.headword_text(", " + orths[i]);
        if (!prons.empty())
            lines.headword_text("[" + joined(prons, ", ") + "]");
        if (!g.more.empty())
            lines.headword_text(joined(g.more, ", "));
        Entry(lines, g.part).senses(record);
        // Comes last because take() hands over the lines written above. The whole orths list is
        // passed, first headword included.
        add_keyed_entry(collector, *entry, lines.take(), orths, where);
        return Status::ok();
    };
    // Returned before the root check, so a reading error is reported as itself and not as a
    // missing TEI element.
    if (Status s = read_xml_records(input, handler); !s)
        return s;
    if (!sawRoot)
        return Status::error(input.name() + ":" + std::to_string(rootLine) +
                             ": not a TEI document (no <TEI> element)");
    return Status::ok();
}

}  // namespace quillon
