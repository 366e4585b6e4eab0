#include "shell/information.h"

namespace qelmin::shell {

const char* const UsageText =
    "Usage: qelmin FILE\n"
    "\n"
    "Plays the MOD module FILE (4 to 12 channels) through the default audio\n"
    "device, over and over, until the window is closed or play is ended.\n"
    "\n"
    "Keys, in the player's window or on the terminal it was started from:\n"
    "  Z               skip to the next entry of the song's order list\n"
    "  Escape          end play (on the terminal also q and Ctrl-C)\n"
    "\n"
    "Standard output gets the channel count, the sample count, each repaired\n"
    "sample loop, and the pattern of every entry skipped to. When standard\n"
    "error is a terminal, it shows the song's title and one status line: the\n"
    "time heard, the length of one pass, the order entry (from 0) of the song\n"
    "length, and the pattern and row being heard. Failures are told there too.\n"
    "\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "Either is taken only as the whole command line, and only when no file of\n"
    "that name exists. The whole command line after 'qelmin' is the file name,\n"
    "spaces included.\n";

const char* const VersionText = "qelmin " QELMIN_VERSION_TEXT "\n";

} // namespace qelmin::shell
