// qelmin FILE: loads one module, reports what it found, and plays it.

#include "output/player.h"
#include "platform/platform.h"
#include "shell/standard_console.h"

namespace {

qelmin::Player player; // 1.5 MB of module image: static, zero at start
qelmin::StandardConsole console;

[[noreturn]] void fail(const char* message)
{
    console.printText(message);
    qelmin::platform::exitProcess(1);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace qelmin;
    platform::openConsole();

    const char* fileName = platform::moduleFileName(argc, argv);
    if (fileName == nullptr || !platform::readModuleFile(fileName, player.module.image.bytes)) {
        fail("Couldn't open file");
    }
    if (!loadSong(player, console)) {
        platform::exitProcess(0); // an empty song: nothing to play
    }
    platform::exitProcess(0);
}
