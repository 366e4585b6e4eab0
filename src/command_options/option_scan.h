#pragma once

#include <getopt.h>

#include <functional>
#include <string>

namespace qelmin {

// The messages of a program whose options getopt_long reads, with
// `ShortOptions` starting with ':' and opterr 0, in the words every such
// program of ours uses. `table` ends with an all-zero entry; codes from 256
// up are long options without a short form.

// The name messages give an option by: its short form where it has one.
[[nodiscard]] std::string spelledAs(int code, const option* table);

// Reads the options of `argv` with getopt_long, handing each to `take`: its
// code, and its value (nullptr for an option that takes none). Stops at the
// first that is refused, or that `take` refuses by returning its message;
// that message, or empty when every option was good. The inputs are then
// argv[optind] on.
[[nodiscard]] std::string scanOptions(int argc, char** argv, const option* table, const char* shortOptions,
                                      const std::function<std::string(int code, const char* value)>& take);

// Why getopt_long refused `word`, the argument it stopped at, having
// returned '?' ("unknown option '--x'", "option '--s' is ambiguous: ...",
// "option '--raw' takes no value"); `shortOption` is what it set optopt to.
[[nodiscard]] std::string refusal(const std::string& word, int shortOption, const option* table,
                                  const char* shortOptions);

} // namespace qelmin
