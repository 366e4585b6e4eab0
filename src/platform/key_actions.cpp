#include "platform/key_actions.h"

namespace qelmin {

Action actionOfCharacter(char character)
{
    if (character >= '1' && character <= '9') {
        return toggleOfChannel(static_cast<unsigned>(character - '1'));
    }
    switch (character) {
    case ' ': return Action::PauseOrResume;
    case '0': return toggleOfChannel(9);
    case 'e': return toggleOfChannel(10);
    case 't': return toggleOfChannel(11);
    case '!': return Action::UnmuteAll;
    case '-': return Action::VolumeDown;
    case '+':
    case '=': return Action::VolumeUp;
    case '[': return Action::SeparationNarrower;
    case ']': return Action::SeparationWider;
    case 'i': return Action::ShowInfo;
    case 'h':
    case '?': return Action::ShowHelp;
    case '<': return Action::PreviousSong;
    case '>': return Action::NextSong;
    case 'p': return Action::PreviousInList;
    case 'n': return Action::NextInList;
    case 'l': return Action::LoopSong;
    default: return Action::Nothing;
    }
}

Action actionOfNamedKey(NamedKey key)
{
    switch (key) {
    case NamedKey::Left: return Action::SeekBack;
    case NamedKey::Right: return Action::SeekForward;
    case NamedKey::ShiftLeft:
    case NamedKey::PageUp: return Action::SeekBackFar;
    case NamedKey::ShiftRight:
    case NamedKey::PageDown: return Action::SeekForwardFar;
    case NamedKey::Home: return Action::SeekToStart;
    }
    return Action::Nothing;
}

} // namespace qelmin
