/*
 * Turns a message number into its text through a constant table. The views returned point at
 * string literals, so they stay valid for the whole run.
 */
#include <map>

#include "resources/resources.h"

namespace quillon {

std::string_view resource_string(int number) {
    // Built once, on the first call. Numbers must be distinct, the button captions' base plus
    // button id included: a map keeps the first of two equal keys and silently drops the other.
    static const std::map<int, std::string_view> kStrings = {
        {msg::kNothingFound, "Nothing found"},
        {msg::kNoPatternMatch, "No words matched the pattern"},
        {msg::kCannotOpenFile, "Could not open file"},
        {msg::kTooManyWindows, "Too Many windows open. Please close some windows and try again."},
        {msg::kNotABook, "Selected file is not of the correct format, or has been corrupted."},
        {msg::kPatternSearchStopped, "No words matched the pattern."},
        {msg::kTooManyMatches,
         "There are more then =%d items matching the wild card pattern.\nPlease try to be more "
         "specific."},
        {msg::kAlreadyOnShelf, "%s has already been installed in the books menu."},
        {msg::kOutOfMemory, "Out of Memory"},
        {msg::kNotEnoughMemory, "Not Enough Memory."},
        {msg::kCannotOpenIndexWindow, "An error occured when opening %s."},
        {msg::kRemoveFromShelf, "Do you wish to remove the %s book from the book menu?"},
        {msg::kButtonCaptionBase + kSearchButton, "Search"},
        {msg::kButtonCaptionBase + kRevertButton, "Revert"},
        {msg::kButtonCaptionBase + kCloseButton, "Close"},
        {msg::kAppName, "Quillon"},
        {msg::kHelpFileType, "HLP"},
    };
    // Placeholders such as %s come back unfilled, so formatting is left to the caller.
    auto it = kStrings.find(number);
    return it == kStrings.end() ? std::string_view() : it->second;
}

}  // namespace quillon
