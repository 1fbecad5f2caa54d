#pragma once
// The help viewer: the modeless Help Topics dialog (9057) listing the topics
// of the program's help file VELRD.hlp, and any number of modeless Help Text
// dialogs (9058), each showing one topic. The help file stays open while any
// help dialog is open and is closed with the last one.
//
// The help file is looked for in the start-up directory, then next to the
// executable, then in the installed data folder (../share/quillon from the
// executable); when it is in none of them the user is asked to locate it.

#include <string>
#include <vector>

namespace quillon {

// Help Index (5376), F1 and the About dialog's Help button.
void help_open();

// What the open help dialogs show: the Help Topics dialog first, then the
// Help Text dialogs in the order they were opened.
struct HelpDialogView {
    std::string title;               // display bytes
    std::vector<std::string> lines;  // the list box, display bytes
};
std::vector<HelpDialogView> help_dialogs();
// True while the help file is open.
bool help_file_open();

// Closes every help dialog and forgets the session (tests).
void help_reset();

// The open help dialogs, for the script mode's dump ("help"): each one's
// title and lines.
std::string help_json();

}  // namespace quillon
