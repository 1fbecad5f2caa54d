#pragma once
// Small indexes written in memory from display forms, for the lookup and
// search tests.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bookdata/index.h"
#include "bookdata/index_section_writer.h"
#include "bookdata/key_encoding.h"

namespace quillon::testing {

// The index of `words` (display forms, code page 850); duplicates of a
// stored key are dropped. `order` receives the display forms in index order.
inline std::unique_ptr<Index> index_of(std::vector<std::string> words,
                                       std::vector<std::string>* order = nullptr,
                                       std::uint16_t pageSize = 64) {
    std::vector<std::pair<std::string, std::string>> byKey;
    for (auto& w : words)
        byKey.emplace_back(encode_key_v1(w), w);
    std::sort(byKey.begin(), byKey.end());
    byKey.erase(std::unique(byKey.begin(), byKey.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                byKey.end());
    std::vector<std::string> keys;
    for (auto& [k, w] : byKey) {
        keys.push_back(k);
        if (order)
            order->push_back(w);
    }
    IndexWriterOptions opts;
    opts.pageSize = pageSize;
    auto image = write_index_section(keys, opts);
    if (!image)
        return nullptr;
    return index_open(std::make_unique<MemorySource>(std::move(*image)), 0);
}

}  // namespace quillon::testing
