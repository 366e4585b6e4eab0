// What the player's end-to-end tests need besides the player itself:
//   player_test_helper modules DIR      writes the test modules into DIR
//   player_test_helper close WINDOW     asks an X window to close, as a
//                                       window manager's close button does

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/module_builder.h"

namespace {

using namespace qelmin::testing;

std::vector<std::int8_t> squareWave(std::size_t length, std::int8_t height)
{
    std::vector<std::int8_t> wave(length);
    for (std::size_t i = 0; i < length; ++i) {
        wave[i] = i < length / 2 ? height : static_cast<std::int8_t>(-height);
    }
    return wave;
}

// Four channels sounding from the first row, with effects running, and one
// sample whose loop needs repairing.
std::vector<std::uint8_t> tune()
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 64, .volume = 48, .repeatStart = 0, .repeatLength = 64, .data = squareWave(64, 100)});
    mod.sample(2, {.length = 32, .volume = 64, .repeatStart = 0, .repeatLength = 32, .data = squareWave(32, 60)});
    mod.sample(3, {.length = 100, .repeatStart = 80, .repeatLength = 40, .data = squareWave(100, 90)});
    mod.order({0, 1});
    const std::uint16_t periods[] = {428, 381, 339, 320};
    for (unsigned row = 0; row < 64; row += 4) {
        mod.cell(0, row, 0, {.sample = 1, .period = periods[(row / 4) % 4], .effect = 0x4, .param = 0x46});
        mod.cell(0, row + 2, 1, {.sample = 2, .period = 214, .effect = 0x0, .param = 0x37});
        mod.cell(1, row, 2, {.sample = 3, .period = periods[(row / 8) % 4], .effect = 0xA, .param = 0x02});
        mod.cell(1, row + 1, 3, {.sample = 2, .period = 856, .effect = 0x1, .param = 0x03});
    }
    return mod.build();
}

// Order entry 0 is a silent pattern that jumps back to itself forever, one
// tick per row; entry 1 sounds a note. Only a skip gets play to entry 1.
std::vector<std::uint8_t> silenceUntilSkipped()
{
    ModuleBuilder mod{"M.K."};
    mod.sample(1, {.length = 64, .repeatStart = 0, .repeatLength = 64, .data = squareWave(64, 100)});
    mod.order({0, 1});
    mod.cell(0, 0, 0, {.effect = 0xF, .param = 0x01});
    mod.cell(0, 63, 0, {.effect = 0xB, .param = 0x00});
    mod.cell(1, 0, 0, {.sample = 1, .period = 428});
    return mod.build();
}

bool writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

int writeModules(const std::string& directory)
{
    return writeFile(directory + "/tune.mod", tune()) && writeFile(directory + "/skip.mod", silenceUntilSkipped())
        ? 0
        : 1;
}

int askToClose(Window window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "modules" && argc == 3) {
        return writeModules(argv[2]);
    }
    if (command == "close" && argc == 3) {
        return askToClose(std::strtoul(argv[2], nullptr, 0));
    }
    std::fputs("usage: player_test_helper modules DIR | close WINDOW\n", stderr);
    return 2;
}
