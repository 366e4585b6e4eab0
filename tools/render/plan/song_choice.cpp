/*
 * Turns the text given to --subsong into song numbers or the reason it names none, never both.
 */
#include "plan/song_choice.h"

#include <charconv>

#include "command_line/options.h"

namespace qelmin::render {

SongChoice chooseSongs(const std::string& asked, unsigned count, const std::string& input)
{
    SongChoice choice;
    if (asked == AllSongs) {
        // With a count of 0 this leaves the numbers and the error both empty.
        for (unsigned number = 1; number <= count; ++number) {
            choice.numbers.push_back(number);
        }
        return choice;
    }
    unsigned number = 0;
    const char* const end = asked.data() + asked.size();
    const auto [stop, error] = std::from_chars(asked.data(), end, number);
    // from_chars stops at the first character it cannot use, so "3x" gives 3 with `stop` short of
    // `end`; only text read whole counts.
    const bool isNumber = !asked.empty() && error == std::errc{} && stop == end;
    if (isNumber && number >= 1 && number <= count) {
        choice.numbers.push_back(number);
        return choice;
    }
    // A number too large to read is still past the count.
    const bool digits = !asked.empty() && asked.find_first_not_of("0123456789") == std::string::npos;
    std::string reason = "--subsong " + asked + ": ";
    if (!digits) {
        reason += "not a song's number (from 1) nor '";
        reason += AllSongs;
        reason += "'; ";
    } else if (isNumber && number == 0) {
        // A number too large to read also leaves `number` at 0, so isNumber keeps it from getting
        // this reason.
        reason += "songs are numbered from 1; ";
    }
    choice.error = reason + "'" + input + "' holds " + std::to_string(count) + (count == 1 ? " song" : " songs");
    return choice;
}

} // namespace qelmin::render
