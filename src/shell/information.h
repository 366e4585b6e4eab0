#pragma once

namespace qelmin::shell {

// What `qelmin --help` prints (the usage, then the keys) and what
// `qelmin --version` prints.
extern const char* const UsageText;
extern const char* const KeyHelpText; // also what the h and ? keys show above the status line, one key a line
extern const char* const VersionText;

} // namespace qelmin::shell
