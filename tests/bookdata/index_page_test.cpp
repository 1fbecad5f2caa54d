// The two page decoders against each other: on a written index and on every
// one-byte change to it, decoding pages fast and decoding them key by key
// give the same keys, the same faults and the same messages.
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "index_fixture.h"

namespace quillon {
namespace {

using testing::ErrorLog;
using testing::open_image;

// Keys with shared stems, separators at every distance from the start (case
// and accents), and tails long and short, so that page boundaries, kept
// prefixes and tokens spanning keys come out every way.
std::vector<std::string> varied_keys(std::size_t count) {
    std::mt19937 rng(22);
    static const std::string pool = "aabcdeeilmnorsstuAE\x82\x85\x94-' ";
    std::vector<std::string> stems;
    for (int i = 0; i < 12; ++i) {
        std::string stem;
        for (std::size_t n = 1 + rng() % 12; n > 0; --n)
            stem.push_back(pool[rng() % pool.size()]);
        stems.push_back(stem);
    }
    std::set<std::string> keys;
    while (keys.size() < count) {
        std::string w = rng() % 2 ? stems[rng() % stems.size()] : std::string();
        for (std::size_t n = 1 + rng() % (rng() % 4 == 0 ? 40 : 8); n > 0; --n)
            w.push_back(pool[rng() % pool.size()]);
        keys.insert(encode_key_v1(w));
    }
    return {keys.begin(), keys.end()};
}

// Everything a caller can see of the index, entry by entry, then stepping
// from the start: each key or its absence, with the error it left and the
// primary part that scans test.
std::vector<std::string> observe(Index& ix) {
    std::vector<std::string> seen;
    for (std::int32_t n = 0; n < ix.index_count(); ++n) {
        auto key = ix.index_key_at(n);
        seen.push_back((key ? std::string(*key) : "-") + "|" + ix.last_problem() + "|" +
                       std::string(ix.index_current_primary().value_or("-")));
    }
    int steps = 0;
    for (auto key = ix.index_seek_key(std::nullopt); key && steps <= ix.index_count();
         key = ix.index_next_key(), ++steps)
        seen.push_back(std::string(*key) + "|" + ix.last_problem());
    seen.push_back(std::to_string(ix.damaged()) + " " + std::to_string(code_number(ix.last_error())));
    return seen;
}

std::vector<std::string> observe_image(const std::vector<std::uint8_t>& image, bool exact,
                                       bool& opened) {
    ErrorLog log;
    auto ix = open_image(image, &log);
    opened = ix != nullptr;
    if (!ix)
        return {"not opened"};
    ix->set_exact_page_decoding(exact);
    // The last page first, so that later pages are decoded over what it left
    // in the decoders' buffers.
    ix->index_key_at(ix->index_count() - 1);
    std::vector<std::string> seen = observe(*ix);
    for (StatusCode code : log.codes)
        seen.push_back(std::to_string(code_number(code)));
    return seen;
}

TEST(IndexPageDecoders, AgreeOnASoundIndexAndOnEveryDamagedByte) {
    const std::vector<std::string> keys = varied_keys(300);
    IndexWriterOptions options;
    options.pageSize = 128;
    auto image = write_index_section(keys, options);
    ASSERT_TRUE(image);
    bool opened = false;
    const std::vector<std::string> sound = observe_image(*image, false, opened);
    ASSERT_TRUE(opened);
    ASSERT_EQ(sound, observe_image(*image, true, opened));
    for (std::size_t n = 0; n < keys.size(); ++n)
        ASSERT_EQ(sound[n], keys[n] + "||" + std::string(primary_part(keys[n]))) << n;

    int damagedButOpen = 0;
    for (std::size_t at = 14; at < image->size(); ++at) {
        std::vector<std::uint8_t> changed = *image;
        changed[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
        const std::vector<std::string> fast = observe_image(changed, false, opened);
        ASSERT_EQ(fast, observe_image(changed, true, opened)) << "byte " << at;
        damagedButOpen += opened && fast != sound;
    }
    // Most changes land in the pages, which open and then read differently.
    EXPECT_GT(damagedButOpen, static_cast<int>(image->size() / 2));
}

// Tokens the writer never makes: longer than the fast decoder copies at once
// (20 bytes) or longer than it takes at all (40), one with two line feeds,
// and a page that starts inside a token.
TEST(IndexPageDecoders, AgreeOnLongTokensAndStartOffsets) {
    for (std::size_t longest : {20u, 40u}) {
        const std::string letters = "xxxbcdefghijklmnopqrstuvwxyz0123456789AB";
        testing::SectionImage s;
        s.maxKey = 60;
        s.tokens[200] = "bcdefghijklmnopqrstu";
        s.tokens[201] = "uv\nzz\n";
        s.tokens[203] = letters.substr(0, longest);
        s.g = 2;
        s.deviations = {3, 3};
        s.offsets = {0, 3};
        s.firstKeys = {"abcdefghijklmnopqrstuuv", letters.substr(3, longest - 3)};
        s.pages = {testing::page_bytes({0x02, 0x40, 'a', 200, 201, 'z', 'z', 'z', '\n'}),
                   testing::page_bytes({0x01, 203, '\n', 'z', '\n'})};
        const std::vector<std::uint8_t> image = s.build();
        bool opened = false;
        const std::vector<std::string> sound = observe_image(image, false, opened);
        ASSERT_TRUE(opened) << longest;
        ASSERT_EQ(sound, observe_image(image, true, opened)) << longest;
        const std::vector<std::string> keys = {"abcdefghijklmnopqrstuuv", "abzz", "abzzzzz",
                                               letters.substr(3, longest - 3), "bz"};
        for (std::size_t n = 0; n < keys.size(); ++n)
            EXPECT_EQ(sound[n], keys[n] + "||" + keys[n]) << longest << " " << n;
        for (std::size_t at = 14; at < image.size(); ++at) {
            std::vector<std::uint8_t> changed = image;
            changed[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
            ASSERT_EQ(observe_image(changed, false, opened), observe_image(changed, true, opened))
                << longest << " byte " << at;
        }
    }
}

}  // namespace
}  // namespace quillon
