#include <map>

#include "resources/resources.h"

namespace quillon {

std::string_view resource_string(int number) {
    static const std::map<int, std::string_view> kStrings = {
        {129, "Nothing found"},
        {130, "No words matched the pattern"},
        {131, "Could not open file"},
        {133, "Too Many windows open. Please close some windows and try again."},
        {134, "Selected file is not of the correct format, or has been corrupted."},
        {135, "No words matched the pattern."},
        {136,
         "There are more then =%d items matching the wild card pattern.\nPlease try to be more "
         "specific."},
        {137, "%s has already been installed in the books menu."},
        {385, "Out of Memory"},
        {386, "Not Enough Memory."},
        {387, "An error occured when opening %s."},
        {1024, "Do you wish to remove the %s book from the book menu?"},
        {4097, "Search"},
        {4098, "Revert"},
        {4099, "Close"},
        {9011, "Quillon"},
        {9101, "HLP"},
    };
    auto it = kStrings.find(number);
    return it == kStrings.end() ? std::string_view() : it->second;
}

}  // namespace quillon
