// Prints the player's key table for check-key-docs: a line "line\tKEYS" for
// each of its lines, then "key\tKEY\tACTION" for each of that line's keys.

#include <cstdio>

#include "platform/key_actions.h"

namespace {

using qelmin::Action;
using qelmin::NamedKey;

const char* nameOf(NamedKey key)
{
    // There is no default here, so compilers that warn about unhandled enumerators can point out a
    // key added without a name.
    switch (key) {
    case NamedKey::Left: return "ArrowLeft";
    case NamedKey::Right: return "ArrowRight";
    case NamedKey::ShiftLeft: return "Shift+ArrowLeft";
    case NamedKey::ShiftRight: return "Shift+ArrowRight";
    case NamedKey::PageUp: return "PageUp";
    case NamedKey::PageDown: return "PageDown";
    case NamedKey::Home: return "Home";
    }
    return "?";
}

const char* nameOf(Action action)
{
    // Static, so the returned pointer stays valid after the call, but the next toggle action
    // overwrites it: use one such name per printf. The initial text sets the size at 16 bytes,
    // enough for two digits and the terminator.
    static char toggle[] = "ToggleChannel00";
    // toggledChannel counts from 0 and gives ToggledChannels for an action that toggles none,
    // which then falls to the switch. Channel 0 is printed as ToggleChannel1.
    if (const unsigned channel = qelmin::toggledChannel(action); channel < qelmin::ToggledChannels) {
        std::snprintf(toggle, sizeof toggle, "ToggleChannel%u", channel + 1);
        return toggle;
    }
    switch (action) {
    case Action::PauseOrResume: return "PauseOrResume";
    case Action::SeekBack: return "SeekBack";
    case Action::SeekForward: return "SeekForward";
    case Action::SeekBackFar: return "SeekBackFar";
    case Action::SeekForwardFar: return "SeekForwardFar";
    case Action::SeekToStart: return "SeekToStart";
    case Action::UnmuteAll: return "UnmuteAll";
    case Action::VolumeDown: return "VolumeDown";
    case Action::VolumeUp: return "VolumeUp";
    case Action::SeparationNarrower: return "SeparationNarrower";
    case Action::SeparationWider: return "SeparationWider";
    case Action::ShowInfo: return "ShowInfo";
    case Action::ShowHelp: return "ShowHelp";
    case Action::PreviousSong: return "PreviousSong";
    case Action::NextSong: return "NextSong";
    case Action::PreviousInList: return "PreviousInList";
    case Action::NextInList: return "NextInList";
    case Action::LoopSong: return "LoopSong";
    default: return "?";
    }
}

} // namespace

int main()
{
    for (const qelmin::KeyLine& line : qelmin::keyTable()) {
        std::printf("line\t%s\n", line.keys);
        for (const qelmin::KeyBinding& binding : line.bindings) {
            // Nothing marks the end of a line's bindings, so entries behind the first one are not
            // printed.
            if (binding.action == Action::Nothing) {
                break;
            }
            // A zero character means the binding is for a named key, and only then is named read.
            // Characters go out as they are: a space would stand bare between two tabs, so a
            // reader must split on tabs without trimming.
            if (binding.character != '\0') {
                std::printf("key\t%c\t%s\n", binding.character, nameOf(binding.action));
            } else {
                std::printf("key\t%s\t%s\n", nameOf(binding.named), nameOf(binding.action));
            }
        }
    }
}
