#pragma once
// A list of strings, each with a 32-bit value, read in order through a
// cursor of element numbers.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::tk {

class StringList {
  public:
    struct Item {
        std::string text;
        std::int32_t value = 0;
    };
    using Element = int;  // -1: none
    static constexpr Element kNone = -1;

    void add(std::string text, std::int32_t value) { items_.push_back({std::move(text), value}); }
    Element first() const { return items_.empty() ? kNone : 0; }
    Element next(Element e) const {
        return e >= 0 && e + 1 < static_cast<int>(items_.size()) ? e + 1 : kNone;
    }
    // REQUIRES: e is an element of this list.
    const Item& read(Element e) const { return items_[static_cast<std::size_t>(e)]; }
    int count() const { return static_cast<int>(items_.size()); }
    void clear() { items_.clear(); }

  private:
    std::vector<Item> items_;
};

}  // namespace quillon::tk
