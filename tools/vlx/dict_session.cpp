/*
 * Turns one DICT command line into its complete reply, which is appended to the caller's string.
 * answer() splits the line, upper-cases the verb and either writes a fixed status line or hands
 * over to define(), match() or show(), which look things up through the caller's DictBooks. Those
 * three collect their text in a separate body first, because the status line in front of it
 * carries a count. Bad input and empty results also become reply lines, so the return value only
 * says whether the connection goes on. The one thing remembered from command to command here is
 * mime_, which adds a header block before each text.
 */
#include "tools/vlx/dict_session.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

#include "tools/vlx/cli.h"
#include "tools/vlx/dict_command.h"
#include "tools/vlx/dict_match.h"
#include "tools/vlx/entry_output.h"

namespace quillon {

namespace {

// These replies carry their own CRLF and are appended as they stand, whereas text_reply() takes a
// status without one and adds it.
constexpr std::string_view kOk = "250 ok\r\n";
constexpr std::string_view kUnknown = "500 unknown command\r\n";
constexpr std::string_view kBadParameters = "501 syntax error, illegal parameters\r\n";
constexpr std::string_view kNotImplemented = "502 command not implemented\r\n";
constexpr std::string_view kParameterNotImplemented = "503 command parameter not implemented\r\n";
constexpr std::string_view kBadDatabase =
    "550 invalid database, use \"SHOW DB\" for a list of databases\r\n";
constexpr std::string_view kBadStrategy =
    "551 invalid strategy, use \"SHOW STRAT\" for a list of strategies\r\n";
constexpr std::string_view kNoMatch = "552 no match\r\n";
constexpr std::string_view kNoDatabases = "554 no databases present\r\n";
// The empty line at the end separates the headers from the text, so the block must directly follow
// a status line and directly precede the text.
constexpr std::string_view kMimeHeader =
    "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n";

constexpr const char* kVersion = QUILLON_VERSION;

// Folds ASCII letters only, independent of the locale: 's' is 115 and becomes 83, 'S'. The bytes
// of UTF-8 sequences pass through unchanged.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return u;
}

// The databases a DEFINE or MATCH names: one, or all for "*" and "!". For
// a server without books, or a name that is none of them, the reply goes to
// `out` and nothing is chosen.
std::optional<std::vector<std::size_t>> chosen_databases(const DictCatalog& catalog,
                                                         std::string_view name, std::string& out) {
    // Checked before the name, so that "*" on an empty catalog gets 554 and not an empty choice
    // that would end as 552.
    if (catalog.size() == 0) {
        out += kNoDatabases;
        return std::nullopt;
    }
    std::vector<std::size_t> chosen;
    // "!" chooses every database too; define() and match() then stop after the first one that gave
    // a result.
    if (name == "*" || name == "!") {
        for (std::size_t i = 0; i < catalog.size(); ++i)
            chosen.push_back(i);
        return chosen;
    }
    const int i = catalog.find(name);
    if (i < 0) {
        out += kBadDatabase;
        return std::nullopt;
    }
    chosen.push_back(static_cast<std::size_t>(i));
    return chosen;
}

// Reads a fixed-size field up to its first NUL. Without a NUL, find() gives npos and substr()
// takes the full size, so nothing past the field is read.
std::string field_text(const std::uint8_t* bytes, std::size_t size) {
    std::string s(reinterpret_cast<const char*>(bytes), size);
    return book_to_utf8(s.substr(0, s.find('\0')));
}

}  // namespace

std::string DictSession::banner(std::string_view host, std::string_view msgId) {
    std::string b = "220 ";
    b += host;
    b += " vlx serve ";
    b += kVersion;
    b += " <mime> <";
    b += msgId;
    b += ">\r\n";
    return b;
}

// `status` comes without a line end and `body` as plain text with \n line ends. Text that has
// already been through append_dict_text(), like the entries in define(), must not be passed here,
// or it would be converted twice.
void DictSession::text_reply(std::string& out, std::string_view status,
                             std::string_view body) const {
    out += status;
    out += "\r\n";
    if (mime_)
        out += kMimeHeader;
    append_dict_text(out, body);
    out += kOk;
}

// Compares exactly, so `verb` must already be in upper case. The list holds the same verbs that
// answer() handles; a verb added there belongs here as well.
bool DictSession::is_command(std::string_view verb) {
    static constexpr std::string_view kVerbs[] = {
        "DEFINE", "D",    "MATCH",  "M",    "SHOW",     "CLIENT",   "STATUS",
        "HELP",   "QUIT", "OPTION", "AUTH", "SASLAUTH", "SASLRESP",
    };
    return std::find(std::begin(kVerbs), std::end(kVerbs), verb) != std::end(kVerbs);
}

// Returns false only for QUIT, after its 221 reply has been added; every error keeps the
// connection. `out` is appended to and never cleared, so replies to several commands can collect
// in it.
bool DictSession::answer(std::string_view line, DictBooks& books, std::string& out) {
    std::optional<std::vector<std::string>> parsed = split_dict_command(line);
    if (!parsed) {
        out += kBadParameters;
        return true;
    }
    const std::vector<std::string>& w = *parsed;
    if (w.empty()) {
        out += kUnknown;
        return true;
    }
    // Only the verb is folded here; the arguments go on as they were typed.
    const std::string verb = upper(w[0]);
    if (verb == "DEFINE" || verb == "D") {
        // The count includes the verb: "DEFINE * word" makes three words.
        if (w.size() != 3)
            out += kBadParameters;
        else
            define(w[1], w[2], books, out);
    } else if (verb == "MATCH" || verb == "M") {
        if (w.size() != 4)
            out += kBadParameters;
        else
            match(w[1], w[2], w[3], books, out);
    } else if (verb == "SHOW") {
        show(w, books, out);
    } else if (verb == "CLIENT") {
        // The client's text only has to be present; it is not stored.
        out += w.size() >= 2 ? kOk : kBadParameters;
    } else if (verb == "STATUS") {
        // The steady clock keeps the uptime right when the system time is changed. The counters
        // are loaded one by one, so under load the figures need not belong to the same instant.
        auto up = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - stats_.started);
        out += "210 status: up " + std::to_string(up.count()) + " s, " +
               std::to_string(stats_.open.load()) + " connections open, " +
               std::to_string(stats_.connections.load()) + " served, " +
               std::to_string(stats_.commands.load()) + " commands\r\n";
    } else if (verb == "HELP") {
        text_reply(out, "113 help text follows",
                   "DEFINE database word         -- look a word up\n"
                   "MATCH database strategy word -- list matching headwords\n"
                   "SHOW DB                      -- the databases\n"
                   "SHOW STRAT                   -- the strategies\n"
                   "SHOW INFO database           -- what a database is\n"
                   "SHOW SERVER                  -- what the server is\n"
                   "OPTION MIME                  -- MIME headers before texts\n"
                   "CLIENT info                  -- say who you are\n"
                   "STATUS                       -- the server's figures\n"
                   "HELP                         -- this text\n"
                   "QUIT                         -- close the connection\n"
                   "Database '*' means all, '!' the first that has the word;\n"
                   "strategy '.' is the default (lev).\n");
    } else if (verb == "OPTION") {
        if (w.size() != 2)
            out += kBadParameters;
        else if (upper(w[1]) == "MIME") {
            // Stays on for the rest of the session; no command turns it off.
            mime_ = true;
            out += kOk;
        } else {
            out += kParameterNotImplemented;
        }
    } else if (verb == "AUTH" || verb == "SASLAUTH" || verb == "SASLRESP") {
        out += kNotImplemented;
    } else if (verb == "QUIT") {
        out += "221 bye\r\n";
        return false;
    } else {
        out += kUnknown;
    }
    return true;
}

// Each entry adds a 151 line, the optional MIME headers and its text to `body`; the 150 line with
// the final count goes out before all of them.
void DictSession::define(std::string_view database, std::string_view word, DictBooks& books,
                         std::string& out) {
    const DictCatalog& catalog = books.catalog();
    const std::optional<std::vector<std::size_t>> picked = chosen_databases(catalog, database, out);
    if (!picked)
        return;
    const std::vector<std::size_t>& chosen = *picked;
    std::string body;
    std::size_t found = 0;
    std::ostringstream text;
    for (std::size_t db : chosen) {
        Book* book = books.book(db);
        // A book that is not available is skipped, so the others still answer. The limit test also
        // keeps the subtraction below from reaching zero or wrapping: with a limit of 10 and 7
        // found, the next book is asked for 3.
        if (!book || found >= limits_.maxDefinitions)
            continue;
        std::vector<std::int32_t> entries =
            define_entries(book->index(), word, limits_.maxDefinitions - found);
        for (std::int32_t n : entries) {
            // The cache holds the converted text without the 151 line and MIME headers, so one
            // copy serves whether mime_ is on or off. The shared pointer keeps the text alive
            // while it is used here.
            std::shared_ptr<const std::string> entryText = cache_ ? cache_->find(db, n) : nullptr;
            if (!entryText) {
                PrintedEntry printed;
                // An unreadable entry is neither sent nor counted, so the number in the 150 line
                // matches the texts. If no entry can be read, the reply is 552.
                if (!read_entry_lines(*book, n, printed))
                    continue;
                // The stream is reused for every entry; without this reset, each text would begin
                // with the ones printed before it.
                text.str("");
                print_entry_text(text, printed, false);
                std::string stuffed;
                append_dict_text(stuffed, text.str());
                entryText = std::make_shared<const std::string>(std::move(stuffed));
                if (cache_)
                    cache_->keep(db, n, entryText);
            }
            const DictDatabase& d = catalog.at(db);
            body += "151 " + quote_dict_word(d.headword(n)) + " " + d.name() + " " +
                    quote_dict_word(d.title_utf8()) + "\r\n";
            if (mime_)
                body += kMimeHeader;
            body += *entryText;
            ++found;
        }
        // Tested after the whole book, so "!" gives all the entries found in the first book that
        // has the word, not just one.
        if (database == "!" && found > 0)
            break;
    }
    if (found == 0) {
        out += kNoMatch;
        return;
    }
    out += "150 " + std::to_string(found) + (found == 1 ? " definition" : " definitions") +
           " retrieved\r\n";
    out += body;
    out += kOk;
}

// The database is checked before the strategy, so a command with both wrong gets 550 and not 551.
void DictSession::match(std::string_view database, std::string_view strategyName,
                        std::string_view word, DictBooks& books, std::string& out) {
    const DictCatalog& catalog = books.catalog();
    const std::optional<std::vector<std::size_t>> picked = chosen_databases(catalog, database, out);
    if (!picked)
        return;
    const std::vector<std::size_t>& chosen = *picked;
    DictStrategy strategy;
    if (!find_dict_strategy(strategyName, strategy)) {
        out += kBadStrategy;
        return;
    }
    std::string body;
    std::size_t found = 0;
    for (std::size_t db : chosen) {
        Book* book = books.book(db);
        if (!book)
            continue;
        const DictDatabase& d = catalog.at(db);
        // The limit applies to each book separately, unlike in define(), where the books share
        // one: with "*" the total over three books can exceed maxMatches.
        MatchOutcome m = match_headwords(d, book->index(), strategy, word, limits_.maxMatches);
        // Nothing has been added to `out` yet, so dropping `body` leaves 501 as the only reply.
        if (m.badPattern) {
            out += kBadParameters;
            return;
        }
        // Entries with the same headword are listed once per book: "a", "a", "b" count as 2. A
        // headword found in two books appears for both. The set holds views, so the headword bytes
        // must stay in place during the loop.
        std::set<std::string_view> seen;
        for (std::int32_t n : m.entries) {
            std::string_view h = d.headword(n);
            if (!seen.insert(h).second)
                continue;
            body += d.name() + " " + quote_dict_word(h) + "\n";
            ++found;
        }
        if (database == "!" && found > 0)
            break;
    }
    if (found == 0) {
        out += kNoMatch;
        return;
    }
    text_reply(out,
               "152 " + std::to_string(found) + (found == 1 ? " match" : " matches") + " found",
               body);
}

// Each form needs its exact number of words. A bare SHOW leaves `what` empty, matches no form and
// ends in 501, as do surplus words.
void DictSession::show(const std::vector<std::string>& w, DictBooks& books, std::string& out) {
    const DictCatalog& catalog = books.catalog();
    std::string what = w.size() >= 2 ? upper(w[1]) : "";
    if ((what == "DB" || what == "DATABASES") && w.size() == 2) {
        if (catalog.size() == 0) {
            out += kNoDatabases;
            return;
        }
        std::string body;
        for (std::size_t i = 0; i < catalog.size(); ++i)
            body += catalog.at(i).name() + " " + quote_dict_word(catalog.at(i).title_utf8()) + "\n";
        text_reply(out, "110 " + std::to_string(catalog.size()) + " databases present", body);
    } else if ((what == "STRAT" || what == "STRATEGIES") && w.size() == 2) {
        std::string body;
        for (const DictStrategyInfo& s : dict_strategies())
            body += std::string(s.name) + " " + quote_dict_word(s.description) + "\n";
        text_reply(out, "111 " + std::to_string(dict_strategies().size()) + " strategies available",
                   body);
    } else if (what == "INFO" && w.size() == 3) {
        // Looks the name up directly, so "*" and "!" are not expanded as they are in DEFINE and
        // MATCH.
        int i = catalog.find(w[2]);
        if (i < 0) {
            out += kBadDatabase;
            return;
        }
        const DictDatabase& d = catalog.at(static_cast<std::size_t>(i));
        std::string body =
            "Title: " + d.title_utf8() + "\n" + "Headwords: " + std::to_string(d.count()) + "\n";
        const InfoBlock& info = d.info();
        const std::pair<const char*, std::string> fields[] = {
            {"Field 1", field_text(info.field1.data(), info.field1.size())},
            {"Field 2", field_text(info.field2.data(), info.field2.size())},
            {"Field 3", field_text(info.field3.data(), info.field3.size())},
        };
        // Empty fields are left out, so the reply has no labels without a value.
        for (const auto& [label, text] : fields) {
            if (!text.empty())
                body += std::string(label) + ": " + text + "\n";
        }
        text_reply(out, "112 database information follows", body);
    } else if (what == "SERVER" && w.size() == 2) {
        // An empty catalog is no error here, unlike in SHOW DB: the text then says "0 databases:"
        // with no lines after it.
        std::string body = std::string("vlx serve (Quillon) ") + kVersion + "\n" +
                           "Serves Quillon books over DICT (RFC 2229).\n" +
                           std::to_string(catalog.size()) + " databases:\n";
        for (std::size_t i = 0; i < catalog.size(); ++i)
            body += "  " + catalog.at(i).name() + "  " + std::to_string(catalog.at(i).count()) +
                    " headwords\n";
        text_reply(out, "114 server information follows", body);
    } else {
        out += kBadParameters;
    }
}

}  // namespace quillon
