/*
 * Holds the text that --help and --version print, and builds the key list from keyTable() when it
 * is asked for. The usage and version are fixed strings; main prints the usage first and the
 * result of keyHelp() straight after it, so the blank line that ends the usage separates the two.
 * The h and ? keys reach the same keyHelp() through showLines, so both places show one table.
 */
#include "shell/information.h"

#include "platform/key_actions.h"

namespace qelmin::shell {

// --help prints the keys after the usage.
const char* const UsageText =
    "Usage: qelmin [OPTION]... INPUT...\n"
    "\n"
    "Plays MOD modules (4 to 12 channels) through the default audio device.\n"
    "An INPUT is a module file (played whatever its name), a folder (every file\n"
    "below it named *.mod or mod.*, in any case, in name order) or a playlist\n"
    "(.m3u or .m3u8: one path a line, relative to the list's folder; lines\n"
    "starting with # are skipped). One file alone plays over and over until the\n"
    "window is closed or play is ended. Several songs play in turn, each one pass\n"
    "(or --loops), the next following with no gap, and the player ends after the\n"
    "last. A song that cannot play (missing, unreadable, another tracker's format,\n"
    "plainly no module) is named with the reason and passed over; when none can,\n"
    "the exit status is 1.\n"
    "\n"
    "A module can hold several songs in its one order list: song 1 starts at\n"
    "order entry 0, and each next one at the first entry that no song before\n"
    "it plays (as qelmin-render --info lists them). The < and > keys go to the\n"
    "previous and next song, from its start.\n"
    "\n"
    "Standard output gets the channel count, the sample count, each repaired\n"
    "sample loop, and the pattern of every entry skipped to. When standard\n"
    "error is a terminal, it shows the song's title (after [2/14], its turn, when\n"
    "several play) and one status line: the time heard, the length of one pass,\n"
    "the order entry (from 0) of the song length, and the pattern and row being\n"
    "heard; then, when they are set, paused, the muted channels, the volume, the\n"
    "separation and loop; and \"song 2 of 4\" where the module holds several.\n"
    "Failures, the song information and the keys' help are told there too.\n"
    "\n"
    "  --loops N|inf     play each song N passes (default 1), or inf: for ever.\n"
    "                    A pass lasts until play moves back to an order entry at\n"
    "                    or before the one being played (the end of the song)\n"
    "  --repeat          play the list again after its last song\n"
    "  --shuffle         play the list in a random order, each song once a round\n"
    "  --subsong N       play song N (from 1) of each module\n"
    "  --start TIME      start the first song at TIME, in seconds or as M:SS.sss\n"
    "  --separation P    narrow the stereo image to P percent of its width, from\n"
    "                    0 (both sides the same) to 100 (as mixed, the default)\n"
    "  --volume P        scale the finished samples to P percent, from 0 to 100\n"
    "                    (the default: as mixed)\n"
    "  --mute LIST       leave the channels of LIST out of the mix: numbers from 1\n"
    "                    and ranges, as in 1-3,5; they play on unheard\n"
    "  --solo LIST       leave every channel but those of LIST out of the mix\n"
    "  -q, --quiet       show no title and no status line\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "A value goes after its option or after '=' (--loops=2); a long option may be\n"
    "cut to any prefix that names only it (--sep 50), and '--' ends the options.\n"
    "Each argument is one INPUT: quote a name with spaces. A bad value is told in\n"
    "one line, and nothing is played (exit status 2).\n"
    "\n"
    "Seeks, mutes and the volume and separation take effect from the frame\n"
    "being heard, and the mutes, volume and separation carry over to the next\n"
    "song. On the terminal, Ctrl-Z suspends play (the shell's fg resumes it);\n"
    "started in the background, the player leaves the terminal alone and takes\n"
    "keys only from its window.\n"
    "\n";

// Builds the whole text anew on each call and returns it by value. Both callers take c_str() from
// the temporary inside the call that uses it; a pointer kept past that statement would outlive the
// object.
KeyHelp keyHelp()
{
    KeyHelp help;
    // The heading and each entry end in a newline because showLines writes a line out when it
    // meets one: an unterminated last line would not be shown there.
    help.add("Keys, in the player's window or on the terminal it was started from:\n");
    for (const KeyLine& line : keyTable()) {
        // Two spaces and a field of 16 put the description at column 18, counted from 0. The 16 is
        // a minimum, not a cut: longer keys push their description to the right.
        help.add("  %-16s", line.keys);
        for (const char* c = line.does; *c != '\0'; ++c) {
            // A newline within a description continues the entry: keys "x" with "one\ntwo" give
            // "two" on its own line after 18 spaces, level with "one". Change the 18 together with
            // the 2 + 16 above.
            if (*c == '\n') {
                help.add("\n%18s", ""); // under the first line's words
            } else {
                // Passed as an argument, not as the format, so a percent sign in a description is
                // printed as it stands.
                help.add("%c", *c);
            }
        }
        help.add("\n");
    }
    return help;
}

// QELMIN_VERSION_TEXT has to expand to a string literal, as the three pieces are joined at compile
// time.
const char* const VersionText = "qelmin " QELMIN_VERSION_TEXT "\n";

} // namespace qelmin::shell
