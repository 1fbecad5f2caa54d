#pragma once
// The texts of entries `vlx serve` has sent lately, ready to send again: a
// DEFINE of a word asked for before skips the book's decoding. Shared by
// the lookup threads (in shards, each with its own lock), bounded in bytes,
// the least recently used text going first.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon {

class DictEntryCache {
  public:
    // Holds at most about `bytes` of texts; 0 holds none.
    explicit DictEntryCache(std::size_t bytes);

    // The text of entry `entry` of database `database`, or null.
    std::shared_ptr<const std::string> find(std::size_t database, std::int32_t entry);
    // Keeps `text` for the entry (one longer than a shard's share is not
    // kept).
    void keep(std::size_t database, std::int32_t entry, std::shared_ptr<const std::string> text);

    std::size_t bytes() const;  // held now, for tests

  private:
    struct Shard {
        using Key = std::uint64_t;
        mutable std::mutex mutex;
        std::list<std::pair<Key, std::shared_ptr<const std::string>>> order;  // newest first
        std::unordered_map<Key, decltype(order)::iterator> where;
        std::size_t bytes = 0;
    };
    Shard& shard(std::uint64_t key) { return shards_[key % shards_.size()]; }

    std::size_t shardBytes_;
    std::vector<Shard> shards_;
};

}  // namespace quillon
