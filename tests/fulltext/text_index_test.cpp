// The full-text index on small books: what queries find, how the index is
// kept true to the book, and how it survives damage and cancelling.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "fulltext/entry_words.h"
#include "fulltext/fulltext_fixture.h"
#include "fulltext/index_location.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::kPressSource;
using test::options_in;
using test::ScratchDir;

std::set<int> entries_of(const TextMatches& m) {
    std::set<int> out;
    for (const TextHit& h : m.hits())
        out.insert(h.entry);
    return out;
}

// A folder that does not exist gives an empty list, because the error code keeps the iterator from
// throwing. Sorted, since directory order is unspecified.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets its own scratch folder with the book in it and the index in its "cache"
// subfolder, so no test meets an index another one built.
class TextIndexTest : public testing::Test {
  protected:
    void SetUp() override {
        book_ = test::build_book(dir_, "press", kPressSource);
        ASSERT_FALSE(book_.empty());
    }
    // Returns null when the index cannot be had. ASSERT macros need a void function, so the
    // failure is only recorded here and callers must check the pointer before using it.
    std::unique_ptr<TextIndex> open_built(int threads = 0) {
        Result<std::unique_ptr<TextIndex>> index =
            TextIndex::open_or_build(book_, options_in(dir_, threads));
        EXPECT_TRUE(index) << index.status().message();
        return index ? std::move(index.value()) : nullptr;
    }

    ScratchDir dir_;
    std::string book_;
};

TEST_F(TextIndexTest, QueriesFindWordsPhrasesBooleansStemsAndWildcards) {
    struct Case {
        const char* query;
        std::set<int> entries;
    };
    using namespace test;
    // The entry sets follow from the source text. "press AND printing NOT type" starts from
    // Gutenberg, letterpress, offset and rotary; "type" stands in Gutenberg and offset, which
    // leaves two. "printing press" misses ink: it has "press", but "Printers'" does not share the
    // stem of "printing". "NOT press" is the nine entries less the six that have the word.
    const Case cases[] = {
        {"\"printing press\"", {kGutenberg, kRotary}},
        // Words alone match their other forms: offset "prints".
        {"printing press", {kGutenberg, kLetterpress, kOffset, kRotary}},
        {"press AND printing NOT type", {kLetterpress, kRotary}},
        {"press OR zinc", {kGutenberg, kInk, kLetterpress, kOffset, kPress, kRotary, kZinc}},
        // Stems: 'prints' finds 'printed', 'printing' and 'prints'.
        {"prints", {kBookbinding, kFoundry, kGutenberg, kLetterpress, kOffset, kRotary}},
        {"printer*", {kInk}},
        {"NOT press", {kBookbinding, kFoundry, kZinc}},
        // The headword counts as text, and so does a coloured stretch.
        {"gutenberg", {kGutenberg}},
        {"\"with a press\"", {kLetterpress}},
        // A phrase never runs from the headword into the text.
        {"\"zinc a\"", {}},
        {"qqqq", {}},
    };
    for (int threads : {1, 3}) {
        // A fresh folder for each thread count; with a shared one the second round would open the
        // first round's index and build nothing.
        ScratchDir other;
        Result<std::unique_ptr<TextIndex>> index =
            TextIndex::open_or_build(book_, options_in(other, threads));
        ASSERT_TRUE(index) << index.status().message();
        EXPECT_EQ(index.value()->entry_count(), 9);
        for (const Case& c : cases) {
            Result<TextMatches> m = index.value()->search(c.query, 100);
            ASSERT_TRUE(m) << c.query << ": " << m.status().message();
            EXPECT_EQ(entries_of(m.value()), c.entries) << c.query << " threads " << threads;
        }
    }
}

TEST_F(TextIndexTest, HeadwordRanksAboveMentionsAndLimitCuts) {
    auto index = open_built();
    ASSERT_TRUE(index);
    Result<TextMatches> m = index->search("press", 100);
    ASSERT_TRUE(m);
    ASSERT_FALSE(m.value().hits().empty());
    // This entry's text is just "A machine.", so its headword alone puts it above entries that say
    // "press" in their text.
    EXPECT_EQ(m.value().hits()[0].entry, test::kPress);
    Result<TextMatches> two = index->search("press", 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two.value().hits().size(), 2u);
    EXPECT_GE(two.value().estimated(), 2u);
}

TEST_F(TextIndexTest, EmptyAndMalformedQueriesAreErrorsNeverCrashes) {
    auto index = open_built();
    ASSERT_TRUE(index);
    for (const char* q : {"", "   ", "\t\n"}) {
        Result<TextMatches> m = index->search(q, 10);
        ASSERT_FALSE(m) << '"' << q << '"';
        EXPECT_EQ(m.status().code(), StatusCode::TextQueryError);
        EXPECT_FALSE(m.status().message().empty());
    }
    // Odd syntax may be read as a query or refused, and both are accepted. What must not come back
    // is another status, such as the one that stands for a missing or damaged index.
    for (const char* q : {"\"", "AND", "OR OR", "(press", "press)", "NOT", "*", "\"\"", "-",
                          "press AND", "+", "a*b*c", "\xff\xfe", "((((((((((x"}) {
        Result<TextMatches> m = index->search(q, 10);
        EXPECT_TRUE(m || m.status().code() == StatusCode::TextQueryError)
            << q << ": " << m.status().message();
    }
    // Random bytes from the query syntax's alphabet.
    std::mt19937 random(19);
    // The bytes are drawn singly: operators form by chance, and the two bytes of the accented
    // letter can be split, which gives broken UTF-8 besides the lone 0xFF. The fixed seed repeats
    // the same queries on each run.
    const std::string alphabet = "ab \"()*+-ANDORNOTpress\xc3\xa9\xff:~^";
    for (int n = 0; n < 300; ++n) {
        std::string q;
        for (int k = static_cast<int>(random() % 24); k > 0; --k)
            q.push_back(alphabet[random() % alphabet.size()]);
        Result<TextMatches> m = index->search(q, 10);
        EXPECT_TRUE(m || m.status().code() == StatusCode::TextQueryError)
            << q << ": " << m.status().message();
    }
}

TEST_F(TextIndexTest, SnippetMarksMatchesAndFirstMatchedWordIsFound) {
    auto index = open_built();
    ASSERT_TRUE(index);
    Result<TextMatches> m = index->search("prints", 10);
    ASSERT_TRUE(m);
    Result<std::unique_ptr<Book>> book = Book::open(book_);
    ASSERT_TRUE(book);
    const auto& hits = m.value().hits();
    auto at = std::find_if(hits.begin(), hits.end(),
                           [](const TextHit& h) { return h.entry == test::kRotary; });
    ASSERT_NE(at, hits.end());
    // The TextMatches methods used below take the position among the hits, not the entry number.
    std::size_t i = static_cast<std::size_t>(at - hits.begin());
    std::optional<EntryWords> words = read_entry_words(*book.value(), test::kRotary);
    ASSERT_TRUE(words);
    // The index keeps the text it was built from.
    std::optional<EntryWords> stored = m.value().stored_words(i);
    // Text read from the index must equal text read from the book, or word positions found in one
    // would not fit the other.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->headword, words->headword);
    EXPECT_EQ(stored->lines, words->lines);
    ASSERT_EQ(words->lines.size(), 1u);
    EXPECT_EQ(words->lines[0],
              "A printing press whose plates sit on a cylinder; it prints on a roll.");
    std::optional<TextMatches::WordAt> word = m.value().first_matched_word(i, words->lines);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->line, 0);
    // "A " takes up two characters, so the word starts at 2. The first match in the text wins even
    // though it is not the form typed.
    EXPECT_EQ(word->start, 2);
    EXPECT_EQ(word->length, 8);  // "printing", a form of "prints"
    std::string snippet = m.value().snippet(i, words->lines[0], 200, "<", ">");
    // The query's stem is marked wherever it occurs, in "printing" and in "prints"; "press" was
    // not asked for.
    EXPECT_EQ(snippet, "A <printing> press whose plates sit on a cylinder; it <prints> on a roll.");
    // Colour codes are not text: the braces of {press} are gone.
    std::optional<EntryWords> letterpress = read_entry_words(*book.value(), test::kLetterpress);
    ASSERT_TRUE(letterpress);
    EXPECT_EQ(letterpress->lines[0],
              "Printing with a press from raised surfaces; a press for printing.");
}

TEST(SplitWords, CutsAtNonWordCharactersAndKeepsInnerApostrophes) {
    struct Case {
        const char* text;
        std::vector<std::string> words;  // "word@start+length"
    };
    // Start and length count characters, not bytes: "Café" is five bytes in UTF-8 but has length
    // 4, and the next word starts at 5. Letters are lowered, accented ones too. An apostrophe at
    // the edge is dropped yet still takes up a position, so "ink" starts at 10.
    const Case cases[] = {
        {"Printers' ink", {"printers@0+8", "ink@10+3"}},
        {"don't stop", {"don't@0+5", "stop@6+4"}},
        {"x-height, b/d", {"x@0+1", "height@2+6", "b@10+1", "d@12+1"}},
        {"Caf\xC3\xA9 \xC3\x89T\xC3\x89", {"caf\xC3\xA9@0+4", "\xC3\xA9t\xC3\xA9@5+3"}},
        {"  ", {}},
        {"''a''", {"a@2+1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        split_words(c.text, [&](const std::string& w, int start, int length) {
            got.push_back(w + "@" + std::to_string(start) + "+" + std::to_string(length));
        });
        EXPECT_EQ(got, c.words) << c.text;
    }
}

TEST_F(TextIndexTest, ChangedBookGetsNewIndexAndOldOneGoes) {
    TextIndexOptions options = options_in(dir_);
    ASSERT_TRUE(build_text_index(book_, options));
    Result<IndexLocation> before = locate_index(book_, options.folder, options.language);
    ASSERT_TRUE(before);

    // Same path, new contents: the old index is not answered from.
    std::string changed = kPressSource;
    changed += "@ zodiac\n8: A printing press of the stars.\n";
    ASSERT_FALSE(test::build_book(dir_, "press", changed).empty());
    Result<IndexLocation> after = locate_index(book_, options.folder, options.language);
    ASSERT_TRUE(after);
    // key changes when the book is rewritten, while bookKey stays the same for the same path,
    // which ties the old index to the new one.
    EXPECT_NE(before.value().key, after.value().key);
    EXPECT_EQ(before.value().bookKey, after.value().bookKey);
    // open does not build, so an index of the old contents counts as missing.
    Result<std::unique_ptr<TextIndex>> stale = TextIndex::open(book_, options);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.status().code(), StatusCode::TextIndexMissing);

    auto index = TextIndex::open_or_build(book_, options);
    ASSERT_TRUE(index);
    Result<TextMatches> m = index.value()->search("stars", 10);
    ASSERT_TRUE(m);
    EXPECT_EQ(entries_of(m.value()), std::set<int>{9});
    // Neither an index nor a lock file under the old key remains.
    EXPECT_EQ(files_in(options.folder), (std::vector<std::string>{after.value().key + ".glass",
                                                                  after.value().key + ".lock"}));
}

TEST_F(TextIndexTest, DamagedOrForeignIndexIsRemovedAndRebuilt) {
    TextIndexOptions options = options_in(dir_);
    Result<IndexLocation> at = locate_index(book_, options.folder, options.language);
    ASSERT_TRUE(at);
    const std::string file = at.value().index_file();
    ASSERT_TRUE(build_text_index(book_, options));
    std::string good = test::read_file(file);
    ASSERT_GT(good.size(), 4096u);

    // Another book's index under this book's name describes another book.
    ScratchDir otherDir;
    // A sound index of five other entries: its bytes are well formed, so only what it says about
    // its book can give it away.
    std::string other = test::build_book(otherDir, "other", test::numbered_source(5));
    TextIndexOptions otherOptions = options_in(otherDir);
    ASSERT_TRUE(build_text_index(other, otherOptions));
    Result<IndexLocation> otherAt = locate_index(other, otherOptions.folder, "english");
    ASSERT_TRUE(otherAt);

    const std::vector<std::pair<const char*, std::string>> damage = {
        {"junk", std::string(8192, 'x')},
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"foreign", test::read_file(otherAt.value().index_file())},
    };
    for (const auto& [what, bytes] : damage) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        Result<std::unique_ptr<TextIndex>> opened = TextIndex::open(book_, options);
        if (opened) {
            // Damage that opening cannot see shows when the index is read.
            Result<TextMatches> m = opened.value()->search("press", 10);
            if (m) {
                ADD_FAILURE() << what << ": a damaged index answered";
                continue;
            }
            EXPECT_EQ(m.status().code(), StatusCode::TextIndexMissing) << what;
        } else {
            EXPECT_EQ(opened.status().code(), StatusCode::TextIndexMissing) << what;
        }
        // Whichever call notices the damage also removes the file; open_or_build then finds
        // nothing and builds anew.
        EXPECT_FALSE(fs::exists(file)) << what;
        auto rebuilt = TextIndex::open_or_build(book_, options);
        ASSERT_TRUE(rebuilt) << what;
        Result<TextMatches> m = rebuilt.value()->search("\"printing press\"", 10);
        ASSERT_TRUE(m) << what;
        EXPECT_EQ(entries_of(m.value()), (std::set<int>{test::kGutenberg, test::kRotary})) << what;
    }
}

TEST_F(TextIndexTest, CancelledBuildLeavesNoIndexAndLeftoversAreCleared) {
    ScratchDir big;
    std::string book = test::build_book(big, "numbers", test::numbered_source(3000));
    ASSERT_FALSE(book.empty());
    TextIndexOptions options = options_in(big, 2);
    Result<IndexLocation> at = locate_index(book, options.folder, options.language);
    ASSERT_TRUE(at);
    // What a killed build leaves behind.
    fs::create_directories(at.value().temp_prefix() + "999999/shard0");

    std::int64_t seen = -1;
    // Returning false from the callback cancels the build. The first call already does so, and
    // seen keeps the last count reported.
    Status cancelled = build_text_index(book, options, [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 3000);
        seen = done;
        return false;
    });
    EXPECT_EQ(cancelled.code(), StatusCode::TextBuildCancelled);
    EXPECT_LT(seen, 3000);
    // The lock file stays, while the planted folder and the cancelled build's own temporary files
    // are gone.
    EXPECT_EQ(files_in(options.folder), std::vector<std::string>{at.value().key + ".lock"});
    EXPECT_FALSE(TextIndex::open(book, options));

    std::int64_t last = 0;
    // Counts may repeat but must not fall, even with two threads indexing, and the last call has
    // to report the full total.
    ASSERT_TRUE(build_text_index(book, options, [&](std::int64_t done, std::int64_t total) {
        EXPECT_GE(done, last);
        EXPECT_LE(done, total);
        last = done;
        return true;
    }));
    EXPECT_EQ(last, 3000);
    auto index = TextIndex::open(book, options);
    ASSERT_TRUE(index);
    Result<TextMatches> m = index.value()->search("tenth", 1000);
    ASSERT_TRUE(m);
    // 3000 entries, each tenth with the word, and a limit too high to cut them.
    EXPECT_EQ(m.value().hits().size(), 300u);
    Result<TextMatches> one = index.value()->search("n2999", 10);
    ASSERT_TRUE(one);
    ASSERT_EQ(one.value().hits().size(), 1u);
    // Headwords are padded with zeros to five digits, so index order is number order and n2999 is
    // entry 2999, the last.
    EXPECT_EQ(one.value().hits()[0].entry, 2999);
}

TEST_F(TextIndexTest, BuildersOfOneBookTakeTurnsAndShareTheIndex) {
    TextIndexOptions options = options_in(dir_, 2);
    // Sized first, as each thread writes to its own element; i is captured by value because the
    // loop goes on changing it.
    std::vector<Status> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = build_text_index(book_, options); });
    for (std::thread& t : threads)
        t.join();
    for (const Status& s : results)
        EXPECT_TRUE(s) << s.message();
    // Held in a vector so that the three readers are open on the one index at the same time.
    std::vector<std::unique_ptr<TextIndex>> readers;
    for (int i = 0; i < 3; ++i) {
        auto r = TextIndex::open(book_, options);
        ASSERT_TRUE(r);
        readers.push_back(std::move(r.value()));
    }
    for (auto& r : readers) {
        Result<TextMatches> m = r->search("zinc", 10);
        ASSERT_TRUE(m);
        EXPECT_EQ(entries_of(m.value()), std::set<int>{test::kZinc});
    }
}

TEST(TextIndexLocation, FolderFollowsTheEnvironment) {
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    // The value is copied before setenv can overwrite it; afterwards savedXdg only tells whether
    // the variable was set.
    std::string xdg = savedXdg ? savedXdg : "";
    setenv("XDG_CACHE_HOME", "/var/c", 1);
    EXPECT_EQ(default_fulltext_folder(), "/var/c/quillon/fulltext");
    setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored
    // The fallback is built from HOME, so it is given a value in case the environment has none.
    setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
    EXPECT_EQ(default_fulltext_folder(), std::string(getenv("HOME")) + "/.cache/quillon/fulltext");
    if (savedXdg)
        setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    // Without a readable book file there is no location, as the key is taken from the book file
    // itself.
    EXPECT_FALSE(locate_index("/nonexistent/book.vlx", "/tmp", "english"));
}

}  // namespace
}  // namespace quillon
