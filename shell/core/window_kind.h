#pragma once
// The kinds of window the program's window records belong to.

namespace quillon {

// WindowRecord::kind.
enum WindowKind : short {
    kEntryWindow = 2,
    kIndexWindow = 3,
    kSearchField = 4,
    kHeadwordList = 5,
};

}  // namespace quillon
