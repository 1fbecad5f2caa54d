/*
 * Code lengths alone define the code: words count upwards within a length and carry on, shifted
 * left, at the next. build_code_lengths turns frequencies into lengths; once symbols are ordered
 * by length, counts_of_lengths and assign_canonical_codes give the counts and the words, and
 * CodeTable::from_counts rebuilds the same ranges from the counts. Frequencies 5, 2 and 1 give
 * lengths 1, 2 and 3, counts 1, 1 and 1, and words 0, 10 and 110, with 111 left over.
 */
#include "bookdata/huffman.h"

#include <algorithm>
#include <numeric>

namespace quillon {

Result<CodeTable> CodeTable::from_counts(const std::vector<std::uint32_t>& counts) {
    const std::size_t maxLength = counts.size();
    if (maxLength == 0 || maxLength > static_cast<std::size_t>(kMaxCodeLengthRead))
        return Status::error("code table: maximum length " + std::to_string(maxLength) +
                             " is outside 1 to " + std::to_string(kMaxCodeLengthRead));
    CodeTable table;
    table.levels_.resize(maxLength + 1);
    std::uint64_t prevCount = 0;
    for (std::size_t i = 1; i <= maxLength; ++i) {
        const CodeLevel& prev = table.levels_[i - 1];
        CodeLevel& level = table.levels_[i];
        // The code after the last one of the previous length, with a 0 bit appended. Level 0 is
        // all zeros, so counts 1, 1, 1 give first 0, 2, 6, limit 1, 3, 7 and base 0, 1, 2.
        level.first = 2 * (prev.first + prevCount);
        level.limit = level.first + counts[i - 1];
        level.base = prev.base + prevCount;
        // A length-i code is below 2^i; more codes than that cannot be told
        // apart, so the counts describe no prefix code.
        if (level.limit > (std::uint64_t{1} << i))
            return Status::error("code table: " + std::to_string(counts[i - 1]) +
                                 " codes of length " + std::to_string(i) + " do not fit");
        // A full level has limit 2^i, which shifts to 2^32 and so needs the 64-bit field. A length
        // without codes gets the same value as the level before it.
        level.windowLimit = level.limit << (kMaxCodeLengthRead - static_cast<int>(i));
        prevCount = counts[i - 1];
    }
    table.symbols_ = table.levels_[maxLength].base + prevCount;
    return table;
}

namespace {

// Huffman code lengths for positive weights (two-queue method over the
// weights sorted ascending). Returns the length of each input.
std::vector<int> huffman_lengths(const std::vector<std::uint64_t>& weights) {
    const std::size_t n = weights.size();
    // A lone leaf would be the root, at depth 0, but a code word needs at least one bit.
    if (n == 1)
        return {1};
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return weights[a] < weights[b]; });
    // Nodes 0..n-1 are leaves in ascending weight order, n.. internal nodes.
    std::vector<std::uint64_t> weight(2 * n - 1);
    std::vector<std::size_t> parent(2 * n - 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        weight[i] = weights[order[i]];
    std::size_t leaf = 0, internal = n, next = n;
    // Takes the lightest node left. Internal nodes are made in ascending weight, so the lightest
    // is at the head of one of the two queues; on a tie the leaf goes first, which keeps the tree
    // shallow.
    auto take = [&]() {
        if (leaf < n && (internal >= next || weight[leaf] <= weight[internal]))
            return leaf++;
        return internal++;
    };
    while (next < 2 * n - 1) {
        std::size_t a = take();
        std::size_t b = take();
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = next;
        ++next;
    }
    std::vector<int> depth(2 * n - 1, 0);
    // Starts below the root, which keeps depth 0. A parent has a higher index than its children,
    // so its depth is already set.
    for (std::size_t i = 2 * n - 2; i-- > 0;)
        depth[i] = depth[parent[i]] + 1;
    std::vector<int> lengths(n);
    for (std::size_t i = 0; i < n; ++i)
        lengths[order[i]] = depth[i];
    return lengths;
}

}  // namespace

std::vector<int> build_code_lengths(const std::vector<std::uint64_t>& freqs, int maxLength) {
    std::vector<std::size_t> used;
    for (std::size_t s = 0; s < freqs.size(); ++s)
        if (freqs[s] > 0)
            used.push_back(s);
    std::vector<int> lengths(freqs.size(), 0);
    if (used.empty())
        return lengths;
    // The phantom weight-0 symbol takes one of the longest code words; placed
    // last in code order it gets the all-ones word, which then stays unused.
    std::vector<std::uint64_t> weights(used.size() + 1, 0);
    for (std::size_t i = 0; i < used.size(); ++i)
        weights[i] = freqs[used[i]];
    // When the tree is too deep, the weights are halved once more and rebuilt, which levels them
    // and flattens the tree. The `| 1` keeps used symbols above the phantom: at shift 1, weights 5
    // and 1 become 3 and 1. The loop has no other exit, so it relies on maxLength being large
    // enough.
    for (int shift = 0;; ++shift) {
        std::vector<std::uint64_t> scaled = weights;
        if (shift > 0)
            for (std::size_t i = 0; i < used.size(); ++i)
                scaled[i] = (weights[i] >> shift) | 1;
        std::vector<int> got = huffman_lengths(scaled);
        if (*std::max_element(got.begin(), got.end()) <= maxLength) {
            // The phantom's length, last in `got`, is not copied, which leaves its word free.
            for (std::size_t i = 0; i < used.size(); ++i)
                lengths[used[i]] = got[i];
            return lengths;
        }
    }
}

std::vector<std::uint32_t> counts_of_lengths(const std::vector<int>& lengths) {
    int maxLength = 0;
    for (int len : lengths)
        maxLength = std::max(maxLength, len);
    // Element 0 counts length 1, as from_counts expects. If no symbol is used the result is empty,
    // which from_counts refuses.
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(maxLength), 0);
    for (int len : lengths)
        if (len > 0)
            ++counts[static_cast<std::size_t>(len - 1)];
    return counts;
}

std::vector<CodeWord> assign_canonical_codes(const std::vector<int>& lengths) {
    std::vector<CodeWord> codes(lengths.size());
    std::uint64_t code = 0;
    int prevLength = 0;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        int len = lengths[s];
        if (len == 0)
            continue;
        // The same step as `first` in from_counts, taken over several lengths at once if some are
        // skipped. There is no shift back, so lengths must not decrease.
        if (len > prevLength) {
            code <<= (len - prevLength);
            prevLength = len;
        }
        codes[s] = CodeWord{static_cast<std::uint32_t>(code), len};
        ++code;
    }
    return codes;
}

}  // namespace quillon
