#pragma once

#include <cstdint>

// The player's actions from the keys, and the keys that ask them: one table
// for every backend, in the terminal and in the window. Escape and Z (quit
// and skip) stay each backend's own.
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

// ' ' pause; '1' … '9', '0' channels 1 … 10, 'e' (eleven) and 't' (twelve)
// channels 11 and 12; '!' unmute all; '-', '+' or '=' volume; '[' and ']'
// separation; 'i' the song information; 'h' or '?' the key help; '<' and
// '>' the previous and next song; 'p' and 'n' the previous and next song of
// the list, 'l' the song looped. Nothing for any other character.
[[nodiscard]] Action actionOfCharacter(char character);

// Left and Right 5 s, Shift with them or Page Up and Page Down 30 s, Home
// back to 0:00.
[[nodiscard]] Action actionOfNamedKey(NamedKey key);

} // namespace qelmin
