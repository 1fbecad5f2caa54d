/*
 * Turns coloured runs into stored entry text by a cheapest-path search over the eight values of a
 * three-flag colour state. encode_colour_lines lists the steps, a free one per line it does not
 * skip and one per run, and finds the cheapest way into each state after each step. It then walks
 * back from the end to recover the chosen codes and writes them between the run texts. Writing
 * consumes the actions in step order, so both passes over the lines must skip the same ones.
 */
#include "tools/vlx/colour_codes.h"

#include <array>
#include <limits>

namespace quillon {

namespace {

constexpr char kEscape = 0x1B;
constexpr int kCodes = 7;
constexpr int kNone = -1, kTrail = kCodes;

// The codes as stored, the colour of the run each ends and the state after
// it (the entry view's table).
const char* const kCodeBytes[kCodes] = {"{",
                                        "}",
                                        "\x02"
                                        "1",
                                        "\x02"
                                        "2",
                                        "\x02"
                                        "0",
                                        "\xB1",
                                        "\xB2"};

// The colour a run gets when `code` ends it in state s: from s = 5, code 0 drops magenta and gives
// 1, while code 6 gives 5 unchanged.
int ends(int code, int s) {
    switch (code) {
        case 0:
            return s & ~4;
        case 1:
            return s | 4;
        case 2:
            return s & ~1;
        case 3:
        case 5:
            return s & ~2;
        case 4:
            return 0;
        default:
            return s & 7;
    }
}

// Codes 0, 2 and 3 add a flag to the state, code 5 leaves blue alone, and the others clear it.
int after(int code, int s) {
    switch (code) {
        case 0:
            return s | 4;
        case 2:
            return s | 1;
        case 3:
            return s | 2;
        case 5:
            return 2;
        default:
            return 0;
    }
}

struct Step {
    bool free = false;       // a code at the start of a line, recording no run
    bool mandatory = false;  // (free) the line's first run is empty or it has none
    int colour = 0;          // (run) the colour asked for
    bool canTrail = false;   // (run) the line's last, with text: may end the line uncoded
};

struct Back {
    int state = 0;
    int action = kNone;
};

}  // namespace

std::string encode_colour_lines(const std::vector<ColourLine>& lines, std::size_t& missed) {
    std::vector<Step> steps;
    for (const ColourLine& line : lines) {
        const auto& runs = line.runs;
        if (runs.size() == 1 && runs[0].text.empty() && runs[0].colour == 0)
            continue;  // an empty line
        // An empty first run needs a code before it, or the code meant to end it would itself
        // stand at the line start and record nothing.
        steps.push_back({true, runs.empty() || runs[0].text.empty(), 0, false});
        for (std::size_t k = 0; k < runs.size(); ++k)
            steps.push_back(
                {false, false, runs[k].colour & 7, k + 1 == runs.size() && !runs[k].text.empty()});
    }
    // Marks an unreachable state; half the maximum leaves room to add a cost without overflow.
    constexpr int kBig = std::numeric_limits<int>::max() / 2;
    std::vector<std::array<int, 8>> cost(steps.size() + 1);
    std::vector<std::array<Back, 8>> back(steps.size() + 1);
    cost[0].fill(kBig);
    cost[0][0] = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        cost[i + 1].fill(kBig);
        const Step& st = steps[i];
        for (int s = 0; s < 8; ++s) {
            if (cost[i][s] >= kBig)
                continue;
            auto offer = [&](int action, int next, int c) {
                // Strictly less, so a tie keeps the earlier offer; a free step offers kNone first
                // and writes no needless code.
                if (cost[i][s] + c < cost[i + 1][next]) {
                    cost[i + 1][next] = cost[i][s] + c;
                    back[i + 1][next] = {s, action};
                }
            };
            if (st.free && !st.mandatory)
                offer(kNone, s, 0);
            // For a first run of colour 5, code 2 on the free step leads from state 0 to 1, then
            // code 1 ends the run as 1 | 4 = 5 at no cost.
            for (int code = 0; code < kCodes; ++code)
                offer(code, after(code, s), st.free ? 0 : ends(code, s) != st.colour);
            if (st.canTrail)
                offer(kTrail, 0, st.colour != 0);
        }
    }
    int state = 0;
    for (int s = 1; s < 8; ++s)
        if (cost[steps.size()][s] < cost[steps.size()][state])
            state = s;
    missed = static_cast<std::size_t>(cost[steps.size()][state]);
    std::vector<int> actions(steps.size());
    // Row i + 1 holds the state before step i, so the path can only be read backwards.
    for (std::size_t i = steps.size(); i-- > 0;) {
        actions[i] = back[i + 1][state].action;
        state = back[i + 1][state].state;
    }

    std::string out;
    std::size_t at = 0;
    auto code_of = [&](int action) {
        if (action >= 0 && action < kCodes)
            out += kCodeBytes[action];
    };
    for (const ColourLine& line : lines) {
        out.push_back(kEscape);
        // Style 0 is written as '9', style 1 as ':'.
        out.push_back(static_cast<char>('9' + line.style));
        const auto& runs = line.runs;
        if (runs.size() == 1 && runs[0].text.empty() && runs[0].colour == 0)
            continue;
        code_of(actions[at++]);
        for (const ColourRun& run : runs) {
            out += run.text;
            code_of(actions[at++]);
        }
    }
    return out;
}

}  // namespace quillon
