// The desktop recognises a book by the content rule of the shared-mime-info
// file: the rule is read from that file and applied to books that vlx
// writes, so a change to the writer's layout that breaks recognition fails
// here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vlx/vlx_test_support.h"

namespace quillon::test {
namespace {

// One match element of the rule, with its value kept as written in the XML; holds() turns it into
// bytes.
struct MagicMatch {
    std::string type;  // "little32" or "string"
    std::string value;
    std::size_t offset = 0;
};

// The escapes shared-mime-info allows in string values that the file uses.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The test on i + 3 makes sure that both hex digits exist. An escape takes four
        // characters: three are skipped here and the fourth by the loop's own step. Whatever does
        // not fit this pattern is copied unchanged.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Turns the match into the bytes it stands for and compares them with the file at the match's
// offset.
bool holds(const MagicMatch& m, const std::string& file) {
    std::string expected;
    if (m.type == "little32") {
        auto v = static_cast<std::uint32_t>(std::stoul(m.value));
        // The lowest byte goes first, whatever the order of the machine running the test:
        // 0x11223344 becomes 44 33 22 11.
        for (int i = 0; i < 4; ++i) {
            expected += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    } else if (m.type == "string") {
        expected = unescape(m.value);
    } else {
        // A match type added to the XML fails the test here instead of passing quietly as a match
        // that does not hold.
        ADD_FAILURE() << "match type " << m.type << " not understood by this test";
        return false;
    }
    // The length is tested first because std::string::compare throws when the offset lies past the
    // end. A file that is too short simply does not match.
    return file.size() >= m.offset + expected.size() &&
           file.compare(m.offset, expected.size(), expected) == 0;
}

// The book type's rule: its first match must hold and then any of the
// nested ones.
std::vector<MagicMatch> book_magic() {
    std::string xml = read_file(QUILLON_SOURCE_DIR "/resources/desktop/quillon-mime.xml");
    std::size_t begin = xml.find("type=\"application/x-velmor-book\"");
    // Only the part up to the closing tag is searched, so that matches of other types in the XML
    // do not join the rule.
    std::size_t end = xml.find("</mime-type>", begin);
    EXPECT_NE(begin, std::string::npos);
    std::string block = xml.substr(begin, end - begin);
    // Each <match type="T" value="V" offset="O"> in the order written.
    auto attribute = [](const std::string& tag, const std::string& name) {
        // A missing attribute gives an empty string. For the offset std::stoul then throws, so
        // each match needs one.
        std::size_t at = tag.find(name + "=\"");
        if (at == std::string::npos)
            return std::string();
        at += name.size() + 2;
        return tag.substr(at, tag.find('"', at) - at);
    };
    std::vector<MagicMatch> out;
    // The search goes on one character after the last start, not after the element's end, so
    // nested matches are found too. The list is flat: the outer match first, then those inside it.
    for (std::size_t at = block.find("<match "); at != std::string::npos;
         at = block.find("<match ", at + 1)) {
        std::string tag = block.substr(at, block.find('>', at) - at);
        out.push_back({attribute(tag, "type"), attribute(tag, "value"),
                       std::stoul(attribute(tag, "offset"))});
    }
    return out;
}

// Reads the flat list as one outer match with alternatives below it. A second outer match in the
// XML would be taken for one more alternative, so this has to change if the rule takes another
// shape.
bool recognised(const std::string& file) {
    std::vector<MagicMatch> rule = book_magic();
    if (rule.size() < 2 || !holds(rule[0], file)) {
        return false;
    }
    for (std::size_t i = 1; i < rule.size(); ++i) {
        if (holds(rule[i], file)) {
            return true;
        }
    }
    return false;
}

TEST(DesktopFileType, BooksThatVlxWritesAreRecognisedByContent) {
    ScratchDir dir;
    const std::string source = QUILLON_SOURCE_DIR "/resources/demo/glossary.src";
    // Byte order, collation and page size can each change the bytes written, so the rule has to
    // hold for the plain book and for these variants.
    const std::vector<std::vector<std::string>> options = {
        {},
        {"--byte-order", "swapped"},
        {"--collation", "latin"},
        {"--collation", "latin", "--byte-order", "swapped", "--page-size", "512"},
    };
    for (const auto& extra : options) {
        std::vector<std::string> args = {"build", source, "-o", dir.file("b.vlx")};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_EQ(vlx(args).code, 0);
        EXPECT_TRUE(recognised(read_file(dir.file("b.vlx")))) << testing::PrintToString(extra);
    }
    std::string jsonl =
        dir.write("w.jsonl", "{\"headword\": \"quire\", \"text\": \"24 sheets\"}\n");
    ASSERT_EQ(vlx({"import", "jsonl", jsonl, "-o", dir.file("w.vlx")}).code, 0);
    EXPECT_TRUE(recognised(read_file(dir.file("w.vlx"))));
}

TEST(DesktopFileType, OtherFilesAreNot) {
    ScratchDir dir;
    ASSERT_EQ(
        vlx({"build", QUILLON_SOURCE_DIR "/resources/demo/glossary.src", "-o", dir.file("b.vlx")})
            .code,
        0);
    ASSERT_EQ(vlx({"help-build", QUILLON_SOURCE_DIR "/resources/help/velrd.help", "-o",
                   dir.file("h.hlp")})
                  .code,
              0);
    std::string book = read_file(dir.file("b.vlx"));
    // The intact book must match first; otherwise the refusals below would prove nothing about the
    // bytes that were changed.
    ASSERT_TRUE(recognised(book));
    std::string damagedIndex = book;
    // One changed byte has to be enough to lose the match, here and at offset 0 below. The demo
    // book must be longer than 1529 bytes for this.
    damagedIndex[1529] = 0;
    std::string otherHeader = book;
    otherHeader[0] = 17;
    // The copy cut at 1529 ends just before that byte, so a match reaching it fails on the length
    // test in holds().
    for (const std::string& file :
         {damagedIndex, otherHeader, book.substr(0, 1529), read_file(dir.file("h.hlp"))}) {
        EXPECT_FALSE(recognised(file));
    }
}

TEST(VlxVersion, VersionAndHelpExitZero) {
    VlxRun version = vlx({"--version"});
    EXPECT_EQ(version.code, 0);
    // The whole output is compared, so a new version number has to be entered here as well.
    EXPECT_EQ(version.out, "vlx (Quillon) 1.0.0\n");
    // The long --help: every command is there with its own options.
    VlxRun help = vlx({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* part : {"Usage: vlx", "--version", "The build command:", "--collation",
                             "The import command:", "The help-build command:", "Exit status:"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace quillon::test
