/*
 * Fixed texts for the command line and the help key, kept as string literals. For --help, main
 * prints the usage and then the keys, so the blank line ending the usage is what parts them. The
 * header must stay included here: a const pointer at namespace scope has internal linkage unless
 * an extern declaration is seen first, and other files would fail to link.
 */
#include "shell/information.h"

namespace qelmin::shell {

// --help prints the keys after the usage.
const char* const UsageText =
    "Usage: qelmin FILE\n"
    "\n"
    "Plays the MOD module FILE (4 to 12 channels) through the default audio\n"
    "device, over and over, until the window is closed or play is ended.\n"
    "\n"
    "Standard output gets the channel count, the sample count, each repaired\n"
    "sample loop, and the pattern of every entry skipped to. When standard\n"
    "error is a terminal, it shows the song's title and one status line: the\n"
    "time heard, the length of one pass, the order entry (from 0) of the song\n"
    "length, and the pattern and row being heard; then, when they are set,\n"
    "paused, the muted channels, the volume and the separation. Failures, the\n"
    "song information and the keys' help are told there too.\n"
    "\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "Either is taken only as the whole command line, and only when no file of\n"
    "that name exists. The whole command line after 'qelmin' is the file name,\n"
    "spaces included.\n"
    "\n"
    "Seeks, mutes and the volume and separation take effect from the frame\n"
    "being heard. On the terminal, Ctrl-Z suspends play (the shell's fg\n"
    "resumes it); started in the background, the player leaves the terminal\n"
    "alone and takes keys only from its window.\n"
    "\n";

// Each line has to end in a newline, the last too: showLines writes a line on reaching its
// newline, so an unended tail would be lost on the h and ? keys. The seconds and percentages
// repeat the seek and step constants in playback.cpp and must change with them.
const char* const KeyHelpText =
    "Keys, in the player's window or on the terminal it was started from:\n"
    "  Space           pause and resume\n"
    "  Left, Right     back or on 5 seconds from what is being heard\n"
    "  PgUp, PgDn      back or on 30 seconds (also Shift with Left or Right)\n"
    "  Home            back to 0:00\n"
    "  1 ... 9, 0      mute or unmute channel 1 ... 9, 10\n"
    "  e, t            mute or unmute channel 11 (eleven), 12 (twelve)\n"
    "  !               unmute every channel\n"
    "  -, + (or =)     volume down or up by 10%, from 0% to 100%\n"
    "  [, ]            stereo separation narrower or wider by 10%, from 0% to 100%\n"
    "  i               show the song information (as qelmin-render --info)\n"
    "  h, ?            show these keys\n"
    "  Z               skip to the next entry of the song's order list\n"
    "  Escape          end play (on the terminal also q and Ctrl-C)\n";

// The macro has to expand to a string literal, as neighbouring literals are joined at compile
// time.
const char* const VersionText = "qelmin " QELMIN_VERSION_TEXT "\n";

} // namespace qelmin::shell
