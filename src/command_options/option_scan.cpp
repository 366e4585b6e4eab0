#include "command_options/option_scan.h"

#include <string_view>
#include <vector>

namespace qelmin {
namespace {

// The long options `word` ("--name" or "--name=value") is a prefix of, or
// names exactly; empty for an unknown one.
std::vector<const option*> longOptionsMatching(const std::string& word, const option* table)
{
    const std::string name = word.substr(2, word.find('=') - 2);
    std::vector<const option*> matches;
    for (const option* entry = table; entry->name != nullptr; ++entry) {
        if (name == entry->name) {
            return {entry};
        }
        if (std::string_view{entry->name}.starts_with(name)) {
            matches.push_back(entry);
        }
    }
    return matches;
}

} // namespace

std::string spelledAs(int code, const option* table)
{
    if (code < 256) {
        return std::string{"-"} + static_cast<char>(code);
    }
    for (const option* entry = table; entry->name != nullptr; ++entry) {
        if (entry->val == code) {
            return std::string{"--"} + entry->name;
        }
    }
    return {};
}

std::string scanOptions(int argc, char** argv, const option* table, const char* shortOptions,
                        const std::function<std::string(int code, const char* value)>& take)
{
    opterr = 0; // the messages are ours
    optind = 0; // a full restart of the scan, as a second parse in one process needs
    for (;;) {
        const int code = ::getopt_long(argc, argv, shortOptions, table, nullptr);
        if (code == -1) {
            return {};
        }
        if (code == '?') {
            return refusal(argv[optind - 1], optopt, table, shortOptions);
        }
        if (code == ':') {
            return "option '" + spelledAs(optopt, table) + "' needs a value";
        }
        if (std::string error = take(code, optarg); !error.empty()) {
            return error;
        }
    }
}

std::string refusal(const std::string& word, int shortOption, const option* table, const char* shortOptions)
{
    // getopt_long gives a long option refused for its value as its own code.
    const bool knownCode =
        shortOption >= 256 || std::string_view{shortOptions}.find(static_cast<char>(shortOption)) != std::string_view::npos;
    if ((shortOption != 0 && !knownCode) || !word.starts_with("--")) {
        return "unknown option '-" + std::string{static_cast<char>(shortOption)} + "'";
    }
    const std::vector<const option*> matches = longOptionsMatching(word, table);
    const std::string given = word.substr(0, word.find('='));
    if (matches.empty()) {
        return "unknown option '" + given + "'";
    }
    if (matches.size() > 1) {
        std::string names;
        for (const option* entry : matches) {
            names += (names.empty() ? "" : ", ") + std::string{"--"} + entry->name;
        }
        return "option '" + given + "' is ambiguous: it may be " + names;
    }
    return "option '--" + std::string{matches.front()->name} + "' takes no value";
}

} // namespace qelmin
