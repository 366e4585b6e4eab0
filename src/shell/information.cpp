#include "shell/information.h"

namespace qelmin::shell {

// --help prints the keys after the usage.
const char* const UsageText =
    "Usage: qelmin [--subsong N] FILE\n"
    "\n"
    "Plays the MOD module FILE (4 to 12 channels) through the default audio\n"
    "device, over and over, until the window is closed or play is ended.\n"
    "\n"
    "A module can hold several songs in its one order list: song 1 starts at\n"
    "order entry 0, and each next one at the first entry that no song before\n"
    "it plays (as qelmin-render --info lists them). The < and > keys go to the\n"
    "previous and next song, from its start.\n"
    "\n"
    "Standard output gets the channel count, the sample count, each repaired\n"
    "sample loop, and the pattern of every entry skipped to. When standard\n"
    "error is a terminal, it shows the song's title and one status line: the\n"
    "time heard, the length of one pass, the order entry (from 0) of the song\n"
    "length, and the pattern and row being heard; then, when they are set,\n"
    "paused, the muted channels, the volume and the separation; and \"song 2\n"
    "of 4\" where the module holds several. Failures, the song information\n"
    "and the keys' help are told there too.\n"
    "\n"
    "  --subsong N     start at song N (from 1); given before the file name\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "--help and --version are taken only as the whole command line, and only\n"
    "when no file of that name exists. The whole command line after 'qelmin'\n"
    "(and after --subsong N) is the file name, spaces included.\n"
    "\n"
    "Seeks, mutes and the volume and separation take effect from the frame\n"
    "being heard. On the terminal, Ctrl-Z suspends play (the shell's fg\n"
    "resumes it); started in the background, the player leaves the terminal\n"
    "alone and takes keys only from its window.\n"
    "\n";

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
    "  <, >            the previous or next song of a module that holds several\n"
    "  h, ?            show these keys\n"
    "  Z               skip to the next entry of the song's order list\n"
    "  Escape          end play (on the terminal also q and Ctrl-C)\n";

const char* const VersionText = "qelmin " QELMIN_VERSION_TEXT "\n";

} // namespace qelmin::shell
