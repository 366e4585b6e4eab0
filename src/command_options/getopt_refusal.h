#pragma once

#include <getopt.h>

#include <string>

namespace qelmin {

// The messages of a program whose options getopt_long reads, with
// `ShortOptions` starting with ':' and opterr 0, in the words every such
// program of ours uses. `table` ends with an all-zero entry; codes from 256
// up are long options without a short form.

// The name messages give an option by: its short form where it has one.
[[nodiscard]] std::string spelledAs(int code, const option* table);

// Why getopt_long refused `word`, the argument it stopped at, having
// returned '?' ("unknown option '--x'", "option '--s' is ambiguous: ...",
// "option '--raw' takes no value"); `shortOption` is what it set optopt to.
[[nodiscard]] std::string refusal(const std::string& word, int shortOption, const option* table,
                                  const char* shortOptions);

} // namespace qelmin
