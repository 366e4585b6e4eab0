#pragma once

#include <array>
#include <cstdint>
#include <span>

// The player's actions from the keys, and the keys that ask them: one table
// for every backend, in the terminal and in the window, from which the key
// help is made too. Escape and Z (quit and skip) stay each backend's own.
namespace qelmin {

enum class Action : std::uint8_t {
    Nothing,
    PauseOrResume,
    SeekBack,        // 5 s
    SeekForward,
    SeekBackFar,     // 30 s
    SeekForwardFar,
    SeekToStart,     // 0:00
    ToggleChannel1,  // … ToggleChannel1 + 11: channel 12
    UnmuteAll = ToggleChannel1 + 12,
    VolumeDown,
    VolumeUp,
    SeparationNarrower,
    SeparationWider,
    ShowInfo,
    ShowHelp,
    PreviousSong, // of the module's song parts
    NextSong,
    PreviousInList, // of the songs the command line names
    NextInList,
    LoopSong, // the song playing for ever, or back to the list's rule
};

inline constexpr unsigned ToggledChannels = 12;

// The toggle of channel `channel` (from 0, below ToggledChannels).
[[nodiscard]] constexpr Action toggleOfChannel(unsigned channel)
{
    return static_cast<Action>(static_cast<unsigned>(Action::ToggleChannel1) + channel);
}

// The channel (from 0) a toggle action names; ToggledChannels for any other action.
[[nodiscard]] constexpr unsigned toggledChannel(Action action)
{
    const unsigned offset = static_cast<unsigned>(action) - static_cast<unsigned>(Action::ToggleChannel1);
    return offset < ToggledChannels ? offset : ToggledChannels;
}

// The keys without a character, as each backend recognises them.
enum class NamedKey : std::uint8_t { Left, Right, ShiftLeft, ShiftRight, PageUp, PageDown, Home };

// A key, a character or a named one, and the action it asks.
struct KeyBinding {
    char character; // '\0': the named key
    NamedKey named;
    Action action; // Action::Nothing ends a line's bindings
};

// One line of the key table: the keys as the help, the README and the
// manual name them, what they do in the help's words, and the actions they
// ask. Escape and Z have lines of their own but no bindings here.
struct KeyLine {
    const char* keys;
    const char* does; // a '\n' goes on, indented, on the help's next line
    std::array<KeyBinding, 10> bindings;
};

// The player's keys in the order the help lists them.
[[nodiscard]] std::span<const KeyLine> keyTable();

// The action the table gives a character; Nothing for any other character.
[[nodiscard]] Action actionOfCharacter(char character);

// The action the table gives a named key.
[[nodiscard]] Action actionOfNamedKey(NamedKey key);

} // namespace qelmin
