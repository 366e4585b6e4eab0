#pragma once

#include "console_text/text_line.h"

namespace qelmin::shell {

// What `qelmin --help` prints (the usage, then the keys) and what
// `qelmin --version` prints.
extern const char* const UsageText;
using KeyHelp = TextLine<1600>;
// The key table's lines, also what the h and ? keys show above the status line.
[[nodiscard]] KeyHelp keyHelp();
extern const char* const VersionText;

} // namespace qelmin::shell
