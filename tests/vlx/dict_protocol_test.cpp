// The DICT protocol of vlx serve without sockets: command words, replies
// and their codes, the matching strategies and the settings file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "dict_fixture.h"
#include "tools/vlx/dict_command.h"
#include "tools/vlx/dict_config.h"
#include "tools/vlx/dict_entry_cache.h"
#include "tools/vlx/dict_match.h"
#include "tools/vlx/dict_rules.h"
#include "tools/vlx/dict_session.h"
#include "tools/vlx/heap_memory.h"

namespace quillon {
namespace {

using test::build_dict_book;
using test::ScratchDir;

// A backslash escapes only a quote or another backslash; before any other character it stays, so
// the \{2\} of a regular expression arrives whole. Quotes may open in the middle of a word: x"y
// z"w is the one word xy zw. An empty pair of quotes is a word, an empty line has none.
TEST(DictCommand, SplitsAtomsAndQuotedStrings) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"DEFINE * word", {"DEFINE", "*", "word"}},
        {"  MATCH\tgcide  prefix   ab ", {"MATCH", "gcide", "prefix", "ab"}},
        {"DEFINE gcide \"apple pie\"", {"DEFINE", "gcide", "apple pie"}},
        {"DEFINE gcide 'o\\'clock'", {"DEFINE", "gcide", "o'clock"}},
        {"D x \"a \\\"b\\\" \\\\c\"", {"D", "x", "a \"b\" \\c"}},
        {"MATCH x regexp \"^a\\{2\\}\"", {"MATCH", "x", "regexp", "^a\\{2\\}"}},
        {"MATCH x re a\\.b\\'", {"MATCH", "x", "re", "a\\.b'"}},
        {"CLIENT \"\"", {"CLIENT", ""}},
        {"x\"y z\"w", {"xy zw"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        auto words = split_dict_command(c.line);
        ASSERT_TRUE(words) << c.line;
        EXPECT_EQ(*words, c.words) << c.line;
    }
    // A quote left open gives no words at all. In the second line the last quote is escaped, so it
    // does not close the string.
    EXPECT_FALSE(split_dict_command("DEFINE * \"open"));
    EXPECT_FALSE(split_dict_command("DEFINE * 'open\\'"));
    // The reverse of the splitting: the word is put in double quotes, and quotes and backslashes
    // inside it get a backslash.
    EXPECT_EQ(quote_dict_word("a \"b\" \\"), "\"a \\\"b\\\" \\\\\"");
}

TEST(DictCommand, TextBodiesEndInCrlfAndDoubleLeadingDots) {
    std::string out;
    // A bare line feed becomes CR LF, but a line that already ends so gets no second CR. The last
    // line has no line end and is given one. The dot alone on a line is doubled, since it would
    // otherwise end the text early.
    append_dict_text(out, "one\n.two\n.\nthree\r\n\nfour");
    EXPECT_EQ(out, "one\r\n..two\r\n..\r\nthree\r\n\r\nfour\r\n.\r\n");
    out.clear();
    // An empty text still needs its closing dot, or the client would go on waiting for the end.
    append_dict_text(out, "");
    EXPECT_EQ(out, ".\r\n");
}

// Robert and Rupert share R163 because b and p have the same digit, 1; short codes are filled up
// with zeros. Text without a letter or figure has an empty code.
TEST(DictMatch, SoundexEditsAndBasicExpressions) {
    EXPECT_EQ(soundex("robert"), "R163");
    EXPECT_EQ(soundex("rupert"), "R163");
    EXPECT_EQ(soundex("ashcraft"), "A226");  // h parts s and c, as dictd reads it
    EXPECT_EQ(soundex("highgo"), "H220");
    EXPECT_EQ(soundex("h2cchcho"), "H220");  // digits skipped
    EXPECT_EQ(soundex("tymczak"), "T522");
    EXPECT_EQ(soundex("a"), "A000");
    EXPECT_EQ(soundex("123"), "1000");  // a leading figure stays, as dictd has it
    EXPECT_EQ(soundex("8deg"), "8320");
    EXPECT_EQ(soundex("-.,"), "");

    struct Edit {
        const char* a;
        const char* b;
        bool near;
    };
    // One edit is a letter added, dropped, replaced or swapped with its neighbour, and equal words
    // count as near. From abcd to badc takes two swaps, and from cat to tac the swapped letters
    // are not neighbours.
    const Edit edits[] = {
        {"cat", "cat", true},   {"cat", "cut", true},    {"cat", "cats", true},
        {"cat", "at", true},    {"cat", "act", true},    {"cat", "dog", false},
        {"cat", "tac", false},  {"cat", "catsx", false}, {"", "a", true},
        {"abcd", "abdc", true}, {"abcd", "badc", false},
    };
    for (const Edit& e : edits)
        EXPECT_EQ(within_one_edit(e.a, e.b), e.near) << e.a << " " << e.b;

    // Basic and extended syntax use the backslash the opposite way round: \{ becomes {, while a
    // bare + becomes \+. A star at the very start has nothing to repeat and is taken literally,
    // and a bracket expression is copied as it is.
    EXPECT_EQ(basic_to_extended_regex("^ab\\{2\\}c*"), "^ab{2}c*");
    EXPECT_EQ(basic_to_extended_regex("\\(a\\)+?|"), "(a)\\+\\?\\|");
    EXPECT_EQ(basic_to_extended_regex("*a"), "\\*a");
    EXPECT_EQ(basic_to_extended_regex("[(+]x"), "[(+]x");
}

// Spaces and punctuation are dropped, and a title with nothing left becomes book. Repeats are
// numbered from 2 in the order of the list, so the order of the books decides the names. Byte 0x82
// is é as stored in a book and becomes a plain e.
TEST(DictCatalogNames, FromTitlesLowerCaseUniqueNeverEmpty) {
    EXPECT_EQ(
        database_names({"Test Words", "Test Words", "GCIDE", "!!", "Test Words", "Caf\x82 Terms"}),
        (std::vector<std::string>{"testwords", "testwords2", "gcide", "book", "testwords3",
                                  "cafeterms"}));
}

// Opens both fixture books in one catalog and talks to a session directly, without a socket. The
// catalog comes first, the books are made from it, and the session gets the books with each
// command.
class DictProtocol : public testing::Test {
  protected:
    void SetUp() override {
        // The order of the two books matters: testwords is searched before otherbook, which is
        // what the tests of * and ! expect.
        std::string words = build_dict_book(dir_, "words", test::kDictWordsSource);
        std::string other = build_dict_book(dir_, "other", test::kDictOtherSource);
        auto catalog = DictCatalog::open({words, other});
        ASSERT_TRUE(catalog) << catalog.status().message();
        catalog_ = std::make_unique<DictCatalog>(std::move(catalog.value()));
        books_ = std::make_unique<DictBooks>(*catalog_);
        session_ = std::make_unique<DictSession>(limits_, stats_);
    }

    // Returns the complete reply to one command and drops the value of answer(), which is false
    // after QUIT. The session lives on between calls, so an option set by one command holds for
    // the next.
    std::string ask(const std::string& line) {
        std::string out;
        session_->answer(line, *books_, out);
        return out;
    }

    // The headwords of a MATCH reply.
    std::set<std::string> matched(const std::string& line) {
        std::string reply = ask(line);
        std::set<std::string> words;
        // A refusal and a plain "no match" both give an empty set, so an empty expectation does
        // not tell the two apart.
        if (reply.rfind("152 ", 0) != 0)
            return words;
        std::istringstream in(reply);
        std::string l;
        std::getline(in, l);
        // std::getline cuts at the line feed and leaves the CR, hence the closing line is ".\r"
        // here. The status line has been read before the loop.
        while (std::getline(in, l) && l != ".\r") {
            // Each line is a database name and the quoted headword; what lies between the first
            // and the last quote is kept. The set forgets order, and a word found in two databases
            // counts once.
            std::size_t q = l.find('"');
            words.insert(l.substr(q + 1, l.rfind('"') - q - 1));
        }
        return words;
    }

    ScratchDir dir_;
    // The session sees later changes to these limits, so a test can lower them after SetUp. They
    // are declared before session_ and so outlive it.
    ServeLimits limits_;
    DictStats stats_;
    std::unique_ptr<DictCatalog> catalog_;
    std::unique_ptr<DictBooks> books_;
    std::unique_ptr<DictSession> session_;
};

TEST_F(DictProtocol, EveryStrategyFoldsCaseAccentsAndPunctuation) {
    using Words = std::set<std::string>;
    struct Case {
        const char* strategy;
        const char* word;
        Words hits;
    };
    const std::string abbe = "Abb\xC3\xA9";
    // Most strategies compare folded words, so oclock finds o'clock, but re also sees the
    // punctuation: ^o' and ^sans- match. A headword with a hyphen can be found by its part serif
    // or whole, but not as sans serif. In basic expressions a bare bracket is an ordinary
    // character, so ^a(pp)le finds nothing.
    const Case cases[] = {
        {"exact", "ABBE", {abbe}},
        {"exact", "abb\xC3\xA9", {abbe}},
        {"exact", "oclock", {"o'clock"}},
        {"prefix", "abb", {abbe, "abbey", "Abbot"}},
        {"prefix", "Sans-S", {"sans-serif"}},
        {"substring", "PIE", {"apple pie", "pie"}},
        {"substring", "bbe", {abbe, "abbey"}},
        {"suffix", "bot", {"Abbot"}},
        {"suffix", "serif", {"sans-serif"}},
        {"re", "^ab+(e|ot)$", {abbe, "Abbot"}},
        {"re", "^ABB\xC3\x89", {abbe, "abbey"}},
        {"re", "p[ie]+$", {"apple pie", "pie"}},
        {"regexp", "^ab\\\\{2\\\\}e", {abbe, "abbey"}},  // backslashes quoted
        {"regexp", "^a\\\\(pp\\\\)le", {"apple pie"}},
        {"regexp", "^a(pp)le", {}},
        {"regexp", "^ab\\{2\\}e", {abbe, "abbey"}},  // as dict sends it
        {"soundex", "Rupurt", {"Robert", "Rupert"}},
        // The word itself only through a swap of equal neighbours.
        {"lev", "abbe", {abbe, "abbey"}},
        {"lev", "abbey", {abbe, "abbey"}},
        {"lev", "robert", {}},
        {"lev", "abbee", {abbe, "abbey"}},
        {"lev", "abobt", {"Abbot"}},
        {".", "robet", {"Robert"}},
        {"word", "pie", {"apple pie", "pie"}},
        {"word", "SERIF", {"sans-serif"}},
        {"word", "sans serif", {}},
        {"word", "sans-serif", {"sans-serif"}},
        {"last", "clock", {"o'clock"}},
        {"re", "^sans-", {"sans-serif"}},
        {"re", "^o'", {"o'clock"}},
        {"first", "apple", {"apple pie"}},
        {"first", "pie", {"pie"}},
        {"last", "pie", {"apple pie", "pie"}},
        {"LAST", "apple", {}},
    };
    // The word travels in double quotes and is unescaped on the way, so a doubled backslash and a
    // single one before a brace reach the matcher as the same expression.
    for (const Case& c : cases)
        EXPECT_EQ(matched("MATCH testwords " + std::string(c.strategy) + " \"" + c.word + "\""),
                  c.hits)
            << c.strategy << " " << c.word;
}

// Ligatures are spelt out for every strategy, whichever key rules the book
// has: "grallae" and "^gra.*e$" find "Grallæ" as they find it in dictd's
// ASCII index, and the index's own fold ("gralla") still finds it.
TEST(DictMatchFold, LigaturesSpeltOutInEveryStrategyAndBothKeyVersions) {
    ScratchDir dir;
    // The literal is split after \x9F because the e that follows would be read as another hex
    // digit.
    const std::string grallae = "Grall\xC3\xA6", strasse =
                                                     "Stra\xC3\x9F"
                                                     "e";
    const std::string source = "title: Ligatures\n@ " + grallae + "\n8: Birds.\n@ " + strasse +
                               "\n8: A street.\n@ grallina\n8: A bird.\n@ gralloch\n8: Guts.\n";
    using Words = std::set<std::string>;
    struct Case {
        const char* strategy;
        const char* word;
        Words hits;
    };
    // The other two words starting with grall show that a match is not too wide. For soundex,
    // grale and grallae both give G640, while grallina gives G645 and gralloch G642, so only the
    // first is found.
    const Case cases[] = {
        {"re", "^gra.*e$", {grallae}},
        {"re", "ae$", {grallae}},
        {"re", "^gra(ll)?\xC3\xA6$", {grallae}},
        {"regexp", "^gral*ae", {grallae}},
        {"exact", "GRALLAE", {grallae}},
        {"exact", "grall\xC3\xA6", {grallae}},
        {"exact", "strasse", {strasse}},
        {"prefix", "grallae", {grallae}},
        {"prefix", "gralli", {"grallina"}},
        {"prefix", "grall", {grallae, "grallina", "gralloch"}},
        {"substring", "llae", {grallae}},
        {"suffix", "sse", {strasse}},
        {"word", "grallae", {grallae}},
        {"lev", "grallat", {grallae}},
        {"soundex", "grale", {grallae}},
    };
    // The same cases run against a book of each collation, and the expected headwords do not
    // change with it.
    for (const char* collation : {"fold", "latin"}) {
        std::string src = dir.write(std::string(collation) + ".src", source);
        std::string book = dir.file(std::string(collation) + ".vlx");
        test::VlxRun built = test::vlx({"build", src, "--collation", collation, "-o", book});
        ASSERT_EQ(built.code, 0) << built.err;
        auto catalog = DictCatalog::open({book});
        ASSERT_TRUE(catalog) << catalog.status().message();
        DictBooks books(*catalog);
        ServeLimits limits;
        DictStats stats;
        DictSession session(limits, stats);
        for (const Case& c : cases) {
            std::string reply;
            session.answer("MATCH ligatures " + std::string(c.strategy) + " \"" + c.word + "\"",
                           books, reply);
            Words got;
            std::istringstream in(reply);
            std::string l;
            while (std::getline(in, l)) {
                // Only lines that start with the database name and a quote are headwords, which
                // skips the status lines and the closing dot. That start is 11 characters long, so
                // the word begins at 11.
                if (l.rfind("ligatures \"", 0) == 0)
                    got.insert(l.substr(11, l.rfind('"') - 11));
            }
            EXPECT_EQ(got, c.hits) << collation << " " << c.strategy << " " << c.word << "\n"
                                   << reply;
        }
    }
}

// The sorted views answer as a scan of every headword would.
TEST(DictHeadwords, IndexedStrategiesAgreeWithAScan) {
    ScratchDir dir;
    // Few and similar parts make many headwords share endings, words and near spellings. Hyphen,
    // blank, apostrophe and é bring folding and word splitting into play.
    const char* parts[] = {"ab", "ba", "cab", "abc", "b", "ca", "-", " ", "'", "\xC3\xA9"};
    std::set<std::string> heads;
    std::string source = "title: Grid\n";
    // The fixed start value gives the same headwords on each run, so a failure can be repeated.
    // Unsigned arithmetic may wrap here without harm.
    unsigned seed = 7;
    while (heads.size() < 400) {
        std::string h;
        // One to four parts are joined; n is set before the loop changes seed. The part is picked
        // from the upper bits because the low bits of such a generator repeat after a short cycle.
        for (int k = 0, n = 1 + seed % 4; k < n; ++k) {
            seed = seed * 1103515245 + 12345;
            h += parts[(seed >> 16) % 10];
        }
        // Blanks at either end are cut before the word is counted, since the source parser trims
        // them too. Otherwise "ab" and "ab " would count as two headwords but be stored as the
        // same one.
        while (!h.empty() && (h.back() == ' ' || h.front() == ' '))
            h.erase(h.back() == ' ' ? h.size() - 1 : 0, 1);
        // A word is written to the source only when insert() reports it as new, so the book has no
        // headword twice.
        if (!h.empty() && h.find("  ") == std::string::npos && heads.insert(h).second)
            source += "@ " + h + "\n";
    }
    auto catalog = DictCatalog::open({build_dict_book(dir, "grid", source.c_str())});
    ASSERT_TRUE(catalog);
    const DictDatabase& db = catalog->at(0);
    auto book = Book::open(db.path());
    ASSERT_TRUE(book);
    const HeadwordTable& t = db.headwords();
    const char* queries[] = {"ab", "cab", "abab", "ba", "b", "abc", "caba", "bb", "xyz"};
    std::map<DictStrategy, std::size_t> hits;
    for (const char* q : queries) {
        // The scan goes up through the entry numbers, so each list is in rising order. The
        // strategies must return that order too, as the lists are compared element by element.
        std::map<DictStrategy, std::vector<std::int32_t>> want;
        for (std::int32_t n = 0; n < t.count(); ++n) {
            // Suffix, soundex and lev work on the folded headword; the word strategies split the
            // plain form, where the borders between words are still present.
            std::string_view f = t.folded(n);
            std::vector<std::string_view> words = plain_words(t.plain(n));
            auto has = [&](std::string_view w) {
                return std::find(words.begin(), words.end(), w) != words.end();
            };
            if (f.ends_with(q))
                want[DictStrategy::Suffix].push_back(n);
            if (soundex(f) == soundex(q))
                want[DictStrategy::Soundex].push_back(n);
            // A headword equal to the query counts only if the query has two equal neighbours,
            // because swapping them is an edit that gives the same word. Of these queries only bb
            // has such a pair.
            bool doubled = std::adjacent_find(q, q + std::strlen(q)) != q + std::strlen(q);
            if (within_one_edit(f, q) && (f != q || doubled))
                want[DictStrategy::Lev].push_back(n);
            if (has(q))
                want[DictStrategy::Word].push_back(n);
            if (!words.empty() && words.front() == q)
                want[DictStrategy::First].push_back(n);
            if (!words.empty() && words.back() == q)
                want[DictStrategy::Last].push_back(n);
        }
        for (DictStrategy s : {DictStrategy::Suffix, DictStrategy::Soundex, DictStrategy::Lev,
                               DictStrategy::Word, DictStrategy::First, DictStrategy::Last}) {
            MatchOutcome m = match_headwords(db, book.value()->index(), s, q, 100000);
            // A strategy without hits has no list yet; want[s] then creates an empty one, so
            // finding too much fails as well.
            EXPECT_EQ(m.entries, want[s]) << q << " strategy " << static_cast<int>(s);
            hits[s] += m.entries.size();
        }
    }
    for (auto [strategy, n] : hits)
        EXPECT_GT(n, 10u) << static_cast<int>(strategy);  // the grid exercises each of them
}

TEST_F(DictProtocol, DefineSendsEntriesAsVlxEntryPrintsThem) {
    std::string reply = ask("DEFINE testwords abbe");
    // Entry 0 is Abbé, which the query abbe finds by folding. The expected body is built from what
    // vlx entry prints, so the server and the command cannot drift apart in how they lay out an
    // entry.
    test::VlxRun entry = test::vlx({"entry", dir_.file("words.vlx"), "0", "--no-color"});
    ASSERT_EQ(entry.code, 0);
    std::string body;
    append_dict_text(body, entry.out);
    EXPECT_EQ(reply,
              "150 1 definition retrieved\r\n"
              "151 \"Abb\xC3\xA9\" testwords \"Test Words\"\r\n" +
                  body + "250 ok\r\n");

    // Lines beginning with a dot are doubled; each database names itself.
    reply = ask("DEFINE * abbey");
    EXPECT_NE(reply.find("\r\n..Note\ta line that begins with a dot\r\n.\r\n250 ok\r\n"),
              std::string::npos)
        << reply;
    // With * both databases answer, under one 150 line with the total. With ! the search ends at
    // the first database that has the word: pie comes from testwords alone, while zebra is missing
    // there and comes from otherbook.
    reply = ask("DEFINE * PIE");
    EXPECT_EQ(reply.rfind("150 2 definitions retrieved\r\n151 \"pie\" testwords ", 0), 0u) << reply;
    EXPECT_NE(reply.find("151 \"pie\" otherbook \"Other Book\""), std::string::npos);
    reply = ask("DEFINE ! pie");
    EXPECT_EQ(reply.rfind("150 1 definition retrieved\r\n151 \"pie\" testwords ", 0), 0u);
    EXPECT_EQ(
        ask("DEFINE ! zebra").rfind("150 1 definition retrieved\r\n151 \"zebra\" otherbook", 0),
        0u);
}

TEST_F(DictProtocol, ReplyCodes) {
    struct Case {
        const char* line;
        const char* start;
    };
    // One session takes these lines in turn, so a refused line must leave it able to answer the
    // next. Command words work in either case. A word of punctuation only folds to nothing and is
    // a 552, not a syntax error. The count of 11 strategies has to change when one is added.
    const Case cases[] = {
        {"DEFINE nosuch pie", "550 "},
        {"DEFINE testwords zzzz", "552 no match\r\n"},
        {"DEFINE testwords ''", "552 "},
        {"DEFINE testwords '---'", "552 "},
        {"DEFINE testwords", "501 "},
        {"DEFINE testwords pie pie", "501 "},
        {"MATCH testwords nosuch pie", "551 "},
        {"MATCH nosuch exact pie", "550 "},
        {"MATCH testwords re \"(\"", "501 "},
        {"MATCH testwords prefix", "501 "},
        {"MATCH * exact zebra", "152 1 match found\r\notherbook \"zebra\"\r\n.\r\n250 ok\r\n"},
        {"match ! prefix p", "152 1 match found\r\ntestwords \"pie\"\r\n.\r\n250 ok\r\n"},
        {"SHOW DB",
         "110 2 databases present\r\ntestwords \"Test Words\"\r\notherbook \"Other Book\"\r\n.\r\n"
         "250 ok\r\n"},
        {"SHOW DATABASES", "110 "},
        {"show strat", "111 11 strategies available\r\nexact "},
        {"SHOW STRATEGIES", "111 "},
        {"SHOW INFO otherbook", "112 database information follows\r\nTitle: Other Book\r\n"},
        {"SHOW INFO nosuch", "550 "},
        {"SHOW INFO", "501 "},
        {"SHOW SERVER", "114 server information follows\r\n"},
        {"SHOW NOTHING", "501 "},
        {"CLIENT dict 1.13", "250 ok\r\n"},
        {"CLIENT", "501 "},
        {"STATUS", "210 "},
        {"HELP", "113 help text follows\r\n"},
        {"OPTION FOO", "503 "},
        {"AUTH user secret", "502 "},
        {"SASLAUTH PLAIN", "502 "},
        {"XYZZY", "500 "},
        {"", "500 "},
        {"\x01\xFF\xFE junk", "500 "},
        {"DEFINE * \"unclosed", "501 "},
    };
    // Only the start of the reply is compared. The second ask() runs just when the check fails, to
    // show the reply.
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.line).rfind(c.start, 0), 0u) << c.line << "\n" << ask(c.line);

    std::string out;
    // Called directly because ask() hides the return value: false tells the caller to end the
    // connection, after the farewell in out has been sent.
    EXPECT_FALSE(session_->answer("QUIT", *books_, out));
    EXPECT_EQ(out, "221 bye\r\n");
    // The banner is made without a session from the host name and an identifier, which has to come
    // last, in angle brackets.
    std::string banner = DictSession::banner("host", "1.2@host");
    EXPECT_EQ(banner.rfind("220 host vlx serve ", 0), 0u);
    EXPECT_TRUE(banner.ends_with(" <mime> <1.2@host>\r\n")) << banner;
}

TEST_F(DictProtocol, OptionMimePutsAHeaderBeforeEveryText) {
    // The blank line that ends the header is part of this string, so the text must follow
    // directly. In a DEFINE reply the header stands after the 151 line, not after the 150 line.
    const std::string header =
        "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n";
    EXPECT_EQ(ask("OPTION MIME"), "250 ok\r\n");
    EXPECT_EQ(ask("SHOW DB").rfind("110 2 databases present\r\n" + header + "testwords", 0), 0u);
    EXPECT_EQ(ask("DEFINE testwords pie")
                  .rfind("150 1 definition retrieved\r\n151 \"pie\" testwords \"Test Words\"\r\n" +
                             header + "Def.\t",
                         0),
              0u);
    EXPECT_EQ(ask("MATCH testwords exact pie").rfind("152 1 match found\r\n" + header, 0), 0u);
}

TEST_F(DictProtocol, MatchAndDefineStopAtTheirLimits) {
    // Without the limit abb would have three matches (Abbé, abbey, Abbot). The count in the 150
    // line must be the number really sent, so pie reports 1 though two books have it.
    limits_.maxMatches = 2;
    limits_.maxDefinitions = 1;
    EXPECT_EQ(matched("MATCH testwords prefix abb").size(), 2u);
    EXPECT_EQ(matched("MATCH testwords substring b").size(), 2u);
    EXPECT_EQ(ask("DEFINE * pie").rfind("150 1 definition retrieved\r\n", 0), 0u);
}

TEST_F(DictProtocol, CachedEntriesAreSentAsTheBookReadsThem) {
    DictEntryCache cache(1 << 20);
    // The same lines go to this session and, through ask(), to the fixture's session without a
    // cache. Both must get each line, because OPTION MIME changes the state of a session; from
    // then on, the second pass included, both send headers.
    DictSession cached(limits_, stats_, &cache);
    const char* lines[] = {"DEFINE * pie",          "DEFINE testwords abbey",
                           "DEFINE ! pie",          "DEFINE testwords nothing",
                           "OPTION MIME",           "DEFINE * pie",
                           "DEFINE testwords abbey"};
    for (int pass = 0; pass < 2; ++pass) {  // the second pass comes from the cache
        for (const char* line : lines) {
            std::string out;
            cached.answer(line, *books_, out);
            EXPECT_EQ(out, ask(line)) << line << " pass " << pass;
        }
    }
    // Without this check a cache that keeps nothing would pass the comparison above.
    EXPECT_GT(cache.bytes(), 0u);
}

TEST(DictEntryCache, KeepsTheRecentlyUsedWithinItsBytes) {
    auto text = [](char c) { return std::make_shared<const std::string>(400, c); };
    // A cache of size 0 accepts keep() but holds nothing, so find() gives a null pointer.
    DictEntryCache none(0);
    none.keep(0, 1, text('a'));
    EXPECT_EQ(none.find(0, 1), nullptr);

    // 16 shards of 1000 bytes: two texts of 400 (and their overhead) each.
    DictEntryCache cache(16 * 1000);
    // The numbers 0, 16 and 32 are 16 apart and share a shard. Three texts of 400 bytes need 1200,
    // more than its 1000, so the third pushes out the first.
    for (std::int32_t n = 0; n < 3; ++n)
        cache.keep(0, n * 16, text(static_cast<char>('a' + n)));  // one shard
    EXPECT_EQ(cache.find(0, 0), nullptr);                         // the oldest went
    ASSERT_NE(cache.find(0, 16), nullptr);
    EXPECT_EQ(*cache.find(0, 16), std::string(400, 'b'));
    cache.keep(1, 1, text('x'));  // another database, another shard
    cache.find(0, 16);            // used: the 32 goes next
    // The shard holds 16 and 32, and 16 was read last. Adding 48 therefore removes 32, although 16
    // was stored earlier.
    cache.keep(0, 48, text('d'));
    EXPECT_NE(cache.find(0, 16), nullptr);
    EXPECT_EQ(cache.find(0, 32), nullptr);
    ASSERT_NE(cache.find(1, 1), nullptr);
    EXPECT_EQ(*cache.find(1, 1), std::string(400, 'x'));
    EXPECT_LE(cache.bytes(), 16u * 1000);
    // A text of 2000 bytes is larger than a whole shard and is not kept, even though the cache as
    // a whole has room for it.
    cache.keep(0, 7, std::make_shared<const std::string>(2000, 'z'));  // over a shard
    EXPECT_EQ(cache.find(0, 7), nullptr);
}

// The heaps are trimmed once per burst, after it, never while commands
// keep coming.
TEST(DictHeapTrimmer, TrimsOnceAfterEachBurstWhenQuiet) {
    using std::chrono::milliseconds;
    HeapTrimmer trimmer(milliseconds(1000));
    // Times are given to tick() as offsets from this point, so the test covers ten seconds without
    // waiting.
    const auto t0 = std::chrono::steady_clock::now();
    const struct {
        // A running total: a changed number means that commands came in. The value 20 is first
        // seen at 5600, so 6000 is 400 ms later and too early, while 6700 is 1100 ms later and
        // past the 1000 ms of quiet.
        std::uint64_t commands;
        int at;  // ms
        bool trims;
    } steps[] = {
        {0, 0, false},     {0, 5000, false},                      // nothing served yet
        {10, 5100, false}, {20, 5600, false}, {20, 6000, false},  // busy, then not yet quiet
        {20, 6700, true},  {20, 9000, false},                     // quiet: once
        {30, 9100, false}, {30, 10200, true},                     // the next burst
    };
    for (const auto& s : steps)
        EXPECT_EQ(trimmer.tick(s.commands, t0 + milliseconds(s.at)), s.trims) << s.at;
}

TEST(DictProtocolEmpty, NoDatabasesIs554) {
    // An empty list opens without an error; only the commands that need a database answer with
    // 554.
    DictCatalog catalog = std::move(DictCatalog::open({}).value());
    DictBooks books(catalog);
    ServeLimits limits;
    DictStats stats;
    DictSession session(limits, stats);
    for (const char* line : {"SHOW DB", "DEFINE * pie", "MATCH * exact pie"}) {
        std::string out;
        session.answer(line, books, out);
        EXPECT_EQ(out.rfind("554 ", 0), 0u) << line;
    }
}

TEST(DictConfig, ReadsEveryKeyAndNamesTheLineAtFault) {
    // The key listen may be repeated and adds an address each time; the brackets around an IPv6
    // address are not part of the host. Times are in seconds with decimals, so 0.25 becomes 250
    // ms.
    ServeConfig c;
    ASSERT_TRUE(
        parse_serve_config("# comment\n"
                           "listen = 127.0.0.1:2700\n"
                           "listen = [::1]:2701   # and IPv6\n"
                           "books = /srv/books\n"
                           "allow = 10.1.0.0/16\n"
                           "deny = 10.0.0.0/8\n"
                           "max-connections = 5\n"
                           "idle-timeout = 0.25\n"
                           "max-line-bytes = 100\n"
                           "workers = 2\n"
                           "log = no\n",
                           c));
    ASSERT_EQ(c.listen.size(), 2u);
    EXPECT_EQ(c.listen[1].host, "::1");
    EXPECT_EQ(c.listen[1].port, 2701);
    EXPECT_EQ(c.booksFolder, "/srv/books");
    EXPECT_EQ(c.rules.rules.size(), 2u);
    EXPECT_EQ(c.limits.maxConnections, 5u);
    EXPECT_EQ(c.limits.idleTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(c.limits.maxLineBytes, 100u);
    EXPECT_EQ(c.limits.workers, 2u);
    EXPECT_FALSE(c.log);
    EXPECT_EQ(c.limits.sendTimeout, std::chrono::milliseconds(30'000));  // default kept

    const std::pair<const char*, const char*> bad[] = {
        {"listen = nowhere:1", "line 1: "},
        {"\nmax-connections = 0", "line 2: "},
        {"idle-timeout = -1", "line 1: "},
        {"idle-timeout = 1.2345", "line 1: "},
        {"allow = 300.1.1.1", "line 1: "},
        {"deny = 10.0.0.0/33", "line 1: "},
        {"colour = blue", "line 1: unknown key"},
        {"just words", "line 1: "},
        {"books =", "line 1: "},
    };
    for (const auto& [text, message] : bad) {
        // A fresh configuration for each text, so that nothing read from one case is left for the
        // next.
        ServeConfig d;
        Status s = parse_serve_config(text, d);
        EXPECT_FALSE(s) << text;
        EXPECT_EQ(s.message().rfind(message, 0), 0u) << text << ": " << s.message();
    }
}

TEST(DictConfig, TheShippedSettingsFileReadsAndStatesTheDefaults) {
    ServeConfig shipped;
    ASSERT_TRUE(load_serve_config(QUILLON_SOURCE_DIR "/resources/systemd/serve.conf", shipped));
    ServeLimits d;
    const ServeLimits& l = shipped.limits;
    EXPECT_EQ(shipped.booksFolder, "/var/lib/quillon/books");
    EXPECT_EQ(shipped.rules.rules.size(), 2u);
    // Compares the limits read from the file with those of a default ServeLimits. A limit takes
    // part only if it is named in both lists, so a new one has to be added to each.
    EXPECT_EQ(std::tie(l.maxConnections, l.maxLineBytes, l.maxPipelined, l.outputHighWater,
                       l.maxUnsentBytes, l.maxMatches, l.maxDefinitions),
              std::tie(d.maxConnections, d.maxLineBytes, d.maxPipelined, d.outputHighWater,
                       d.maxUnsentBytes, d.maxMatches, d.maxDefinitions));
    EXPECT_EQ(std::tie(l.idleTimeout, l.sendTimeout, l.shutdownGrace),
              std::tie(d.idleTimeout, d.sendTimeout, d.shutdownGrace));
    ServeConfig missing;
    EXPECT_EQ(load_serve_config("/nonexistent/serve.conf", missing).code(), StatusCode::CannotOpen);
}

TEST(DictServeCommand, RefusesWhatItCannotServe) {
    ScratchDir dir;
    ::setenv("XDG_DATA_HOME", dir.file("nothing").c_str(), 1);
    // The data folder set above does not exist, so serve without a book finds none to fall back
    // on. Exit code 2 stands for wrong arguments or settings, 1 for a book that is missing and 3
    // for a file that is not a book.
    std::string badConfig = dir.write("bad.conf", "max-connections = lots\n");
    std::string notABook = dir.write("junk.vlx", "not a book at all");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"serve"}, 2, "no BOOK given and no books folder"},
        {{"serve", "--config", badConfig}, 2, "bad.conf: line 1: 'max-connections'"},
        {{"serve", "--listen", "localhost:x", notABook}, 2, "is not ADDR:PORT"},
        {{"serve", dir.file("missing.vlx")}, 1, "missing.vlx"},
        {{"serve", notABook}, 3, "junk.vlx"},
    };
    for (const Case& c : cases) {
        test::VlxRun r = test::vlx(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    ::unsetenv("XDG_DATA_HOME");
}

TEST(DictRules, FirstCoveringRuleDecidesDefaultIsLoopback) {
    // The result is dereferenced unchecked, so this helper takes valid addresses only.
    auto peer = [](const char* text) { return *parse_peer_address(text); };
    PeerRules none;
    EXPECT_TRUE(none.allows(peer("127.0.0.1")));
    EXPECT_TRUE(none.allows(peer("127.200.0.9")));
    EXPECT_TRUE(none.allows(peer("::1")));
    EXPECT_TRUE(none.allows(peer("::ffff:127.0.0.1")));
    EXPECT_FALSE(none.allows(peer("10.0.0.1")));
    EXPECT_FALSE(none.allows(peer("::2")));

    PeerRules rules;
    for (auto [allow, text] : {std::pair{false, "192.168.1.7"}, std::pair{true, "192.168.0.0/16"},
                               std::pair{true, "fd00::/8"}, std::pair{true, "127.0.0.1"}})
        rules.rules.push_back(*parse_peer_rule(allow, text));
    EXPECT_FALSE(rules.allows(peer("192.168.1.7")));
    EXPECT_TRUE(rules.allows(peer("192.168.1.8")));
    EXPECT_TRUE(rules.allows(peer("fd12::1")));
    EXPECT_FALSE(rules.allows(peer("fe80::1")));
    EXPECT_FALSE(rules.allows(peer("127.0.0.2")));  // rules replace the loopback default
    EXPECT_FALSE(rules.allows(peer("192.169.0.1")));

    // A slash needs a number after it, and an IPv6 prefix ends at 128. A length of 0 is valid and
    // covers the whole of IPv4.
    EXPECT_FALSE(parse_peer_rule(true, "1.2.3.4/"));
    EXPECT_FALSE(parse_peer_rule(true, "::1/129"));
    EXPECT_TRUE(parse_peer_rule(true, "0.0.0.0/0"));
    // An IPv4 address in IPv6 form is printed as plain IPv4.
    EXPECT_EQ(peer_address_text(peer("::ffff:10.1.2.3")), "10.1.2.3");
    EXPECT_EQ(peer_address_text(peer("fd00::1")), "fd00::1");
}

}  // namespace
}  // namespace quillon
