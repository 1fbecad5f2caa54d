#pragma once
// The entry numbers an entry window has shown, newest last: a ring of the
// last kHistorySize.

#include <cstdint>
#include <vector>

namespace quillon {

inline constexpr int kHistorySize = 20;

struct EntryHistory {
    std::vector<std::int32_t> entries;  // oldest first

    void add(std::int32_t entry) {
        if (static_cast<int>(entries.size()) == kHistorySize)
            entries.erase(entries.begin());
        entries.push_back(entry);
    }
    int count() const { return static_cast<int>(entries.size()); }
};

}  // namespace quillon
