#pragma once

namespace qelmin::shell {

// What `qelmin --help` and `qelmin --version` print.
extern const char* const UsageText;
extern const char* const VersionText;

} // namespace qelmin::shell
