#pragma once
// What one start of the program asks of the program already running in the
// user's session, without windows: one request per connection, a line of
// UTF-8 text, answered by one line.
//
//   lookup <TAB> WORD     look WORD up as Enter does
//   lookup-selection      the same with the selected text
//   open <TAB> PATH       open the book at PATH (absolute)
//   show                  bring the program forward
//
// Answers: "ok", or "error <TAB> TEXT".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// A request line, its line feed included, is never longer.
inline constexpr std::size_t kMaxInstanceRequest = 4200;
// As much of a word as Find Selection looks up.
inline constexpr std::size_t kMaxInstanceWord = 255;
inline constexpr std::size_t kMaxInstancePath = 4096;

enum class InstanceAction { Lookup, LookupSelection, Open, Show };

struct InstanceRequest {
    InstanceAction action = InstanceAction::Show;
    std::string argument;  // the word or the path; empty for the others
    bool operator==(const InstanceRequest&) const = default;
};

// The request's line with its line feed; nullopt for one that cannot be
// sent: a word or path that is empty, too long, not UTF-8 or holds a
// control character, or a path that is not absolute.
std::optional<std::string> encode_instance_request(const InstanceRequest& request);
// A line (without its line feed) back into a request; nullopt for anything
// else, with the same checks.
std::optional<InstanceRequest> decode_instance_request(std::string_view line);

}  // namespace quillon
