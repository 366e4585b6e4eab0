#pragma once

namespace qelmin::shell {

// What `qelmin --help` and `qelmin --version` print.
extern const char* const UsageText;
extern const char* const VersionText;

// What the h and ? keys show above the status line: the keys, one a line
// (the end of UsageText).
extern const char* const KeyHelpText;

} // namespace qelmin::shell
