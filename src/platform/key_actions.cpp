/*
 * Turns a pressed key into the player action it asks for, and hands out the table behind that
 * choice so a key list can be made from the same data. Both lookups, by character and by named
 * key, run one linear search over the constant table and differ only in the test they pass to it.
 * The first match in table order wins, and a key without a binding gives Action::Nothing. Nothing
 * here changes at run time, so calls may come in any order.
 */
#include "platform/key_actions.h"

namespace qelmin {
namespace {

constexpr KeyBinding character(char key, Action action)
{
    // Left is only a filler here: the named-key lookup passes over a binding whose character is
    // not '\0'.
    return {key, NamedKey::Left, action};
}

constexpr KeyBinding named(NamedKey key, Action action)
{
    return {'\0', key, action};
}

// The order of lines serves both the display and the search, so a key bound twice gets the earlier
// line's action. Unfilled binding slots are zero-initialised, which makes their action Nothing.
// Characters match exactly: 'e' toggles channel 11, 'E' does nothing.
constexpr KeyLine KeyTable[] = {
    {"Space", "pause and resume", {character(' ', Action::PauseOrResume)}},
    {"Left, Right",
     "back or on 5 seconds from what is being heard",
     {named(NamedKey::Left, Action::SeekBack), named(NamedKey::Right, Action::SeekForward)}},
    {"PgUp, PgDn",
     "back or on 30 seconds (also Shift with Left or Right)",
     {named(NamedKey::PageUp, Action::SeekBackFar), named(NamedKey::PageDown, Action::SeekForwardFar),
      named(NamedKey::ShiftLeft, Action::SeekBackFar), named(NamedKey::ShiftRight, Action::SeekForwardFar)}},
    {"Home", "back to 0:00", {named(NamedKey::Home, Action::SeekToStart)}},
    {"1 ... 9, 0",
     "mute or unmute channel 1 ... 9, 10",
     {character('1', toggleOfChannel(0)), character('2', toggleOfChannel(1)), character('3', toggleOfChannel(2)),
      character('4', toggleOfChannel(3)), character('5', toggleOfChannel(4)), character('6', toggleOfChannel(5)),
      character('7', toggleOfChannel(6)), character('8', toggleOfChannel(7)), character('9', toggleOfChannel(8)),
      character('0', toggleOfChannel(9))}},
    {"e, t",
     "mute or unmute channel 11 (eleven), 12 (twelve)",
     {character('e', toggleOfChannel(10)), character('t', toggleOfChannel(11))}},
    {"!", "unmute every channel", {character('!', Action::UnmuteAll)}},
    {"-, + (or =)",
     "volume down or up by 10%, from 0% to 100%",
     {character('-', Action::VolumeDown), character('+', Action::VolumeUp), character('=', Action::VolumeUp)}},
    {"[, ]",
     "stereo separation narrower or wider by 10%, from 0% to 100%",
     {character('[', Action::SeparationNarrower), character(']', Action::SeparationWider)}},
    {"i", "show the song information (as qelmin-render --info)", {character('i', Action::ShowInfo)}},
    {"<, >",
     "the previous or next song of a module that holds several",
     {character('<', Action::PreviousSong), character('>', Action::NextSong)}},
    {"p, n",
     "the previous or next song of the list, from its start (p on\nthe first song: back to its start)",
     {character('p', Action::PreviousInList), character('n', Action::NextInList)}},
    {"l", "loop the song playing for ever, or back to the list's rule", {character('l', Action::LoopSong)}},
    {"h, ?", "show these keys", {character('h', Action::ShowHelp), character('?', Action::ShowHelp)}},
    {"Z", "skip to the next entry of the song's order list", {}},
    {"Escape", "end play (on the terminal also q and Ctrl-C)", {}},
};

template <typename Matches>
Action actionOf(Matches matches)
{
    for (const KeyLine& line : KeyTable) {
        for (const KeyBinding& binding : line.bindings) {
            // An unfilled slot reads as '\0', Left, Nothing. Without this stop, a search for Left
            // would match the spare slots after Space and return Nothing before reaching its own
            // line. The digits' line fills all ten slots and ends with the array instead.
            if (binding.action == Action::Nothing) {
                break;
            }
            if (matches(binding)) {
                return binding.action;
            }
        }
    }
    return Action::Nothing;
}

} // namespace

std::span<const KeyLine> keyTable()
{
    // The span points at static storage, so it stays valid for the whole run.
    return KeyTable;
}

Action actionOfCharacter(char key)
{
    // '\0' marks a named key's binding, so it is no character's.
    return key == '\0' ? Action::Nothing
                       : actionOf([key](const KeyBinding& binding) { return binding.character == key; });
}

Action actionOfNamedKey(NamedKey key)
{
    // Testing the named key alone would let Left match Space's filler and pause the song.
    return actionOf(
        [key](const KeyBinding& binding) { return binding.character == '\0' && binding.named == key; });
}

} // namespace qelmin
