#pragma once
// The full-text commands of vlx, linked with Xapian. vlx-fulltext and the
// tests install them into vlx's command table (tools/vlx/commands.h).

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tools/vlx/commands.h"

namespace quillon {

int run_index_command(const CommandArgs& args, std::ostream& out, std::ostream& err);
int run_text_command(const CommandArgs& args, std::ostream& out, std::ostream& err);

// Installs the two above for `vlx index` and `vlx text`.
void install_fulltext_commands();

// The progress line of a build: "  42%  12,345 entries/s  0:07 left", and
// "  100%  12,345 entries/s  merging" while the shards are merged.
std::string build_progress_line(std::int64_t done, std::int64_t total, double seconds);

}  // namespace quillon
