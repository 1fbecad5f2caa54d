/*
 * Keeps recently used texts in 16 shards, each with a lock, a list in order of use and a map from
 * key to list node. find moves a hit to the front of its list, and keep drops texts from the back
 * until the new one fits. Texts are shared pointers, so a dropped one lives on while a caller
 * holds it.
 */
#include "tools/vlx/dict_entry_cache.h"

namespace quillon {

namespace {

constexpr std::size_t kShards = 16;
// What a held text costs beside its characters: list node, map slot.
constexpr std::size_t kOverhead = 96;

// Database 2, entry 5 gives 0x200000005. The cast through 32 bits stops a negative entry from
// spreading its sign over the database half.
std::uint64_t key_of(std::size_t database, std::int32_t entry) {
    return (static_cast<std::uint64_t>(database) << 32) | static_cast<std::uint32_t>(entry);
}

}  // namespace

// Fewer than 16 bytes leave each shard a share of 0, which turns the cache off.
DictEntryCache::DictEntryCache(std::size_t bytes)
    : shardBytes_(bytes / kShards), shards_(kShards) {}

std::shared_ptr<const std::string> DictEntryCache::find(std::size_t database, std::int32_t entry) {
    if (shardBytes_ == 0)
        return nullptr;
    std::uint64_t key = key_of(database, entry);
    Shard& s = shard(key);
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.where.find(key);
    if (it == s.where.end())
        return nullptr;
    // Splicing relinks the node without moving it, so the iterator in the map stays valid.
    s.order.splice(s.order.begin(), s.order, it->second);
    return it->second->second;
}

void DictEntryCache::keep(std::size_t database, std::int32_t entry,
                          std::shared_ptr<const std::string> text) {
    // `text` must not be null.
    std::size_t cost = text->size() + kOverhead;
    if (cost > shardBytes_)
        return;
    std::uint64_t key = key_of(database, entry);
    Shard& s = shard(key);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.where.count(key))
        return;  // another thread was first
    // With a share of 1000, 900 held and a cost of 150, texts go until at most 850 is held. The
    // map entry goes first because its key is read from the node.
    while (s.bytes + cost > shardBytes_ && !s.order.empty()) {
        s.bytes -= s.order.back().second->size() + kOverhead;
        s.where.erase(s.order.back().first);
        s.order.pop_back();
    }
    s.order.emplace_front(key, std::move(text));
    s.where.emplace(key, s.order.begin());
    s.bytes += cost;
}

// Locks one shard at a time, so the sum may mix moments while other threads work.
std::size_t DictEntryCache::bytes() const {
    std::size_t total = 0;
    for (const Shard& s : shards_) {
        std::lock_guard<std::mutex> lock(s.mutex);
        total += s.bytes;
    }
    return total;
}

}  // namespace quillon
