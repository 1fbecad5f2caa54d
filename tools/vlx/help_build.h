#pragma once
// `vlx help-build`: compiles a help source (docs/help-source.md) into the
// help viewer's file.

#include <string>
#include <string_view>
#include <vector>

#include "bookdata/status.h"
#include "help/core/help_file.h"

namespace quillon {

inline constexpr std::size_t kHelpWrapColumn = 64;

// Parses a help source; `name` is the file name used in error messages
// ("velrd.help:12: ..."). Texts come back in the display code page.
Result<std::vector<HelpTopicSource>> parse_help_source(std::string_view source,
                                                       const std::string& name);

}  // namespace quillon
