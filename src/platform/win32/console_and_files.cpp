// Console, command line, file read and process exit on Windows (kernel32).

#include <windows.h>

#include <cstddef>

#include "platform/platform.h"
#include "platform/command_line.h"

namespace qelmin::platform {

namespace {

HANDLE standardOutput = INVALID_HANDLE_VALUE;

} // namespace

void openConsole()
{
    // Built as a console program, the player normally has a console already
    // and this fails; started without one, it gets one to report into.
    AllocConsole();
    standardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
}

void writeConsole(const char* bytes, std::size_t count)
{
    DWORD written = 0; // required by older systems even when unused
    WriteFile(standardOutput, bytes, static_cast<DWORD>(count), &written, nullptr);
}

// The Windows player takes a file name and nothing else, and has only its
// console lines to show.
InformationRequest informationRequest(int /*argc*/, char** /*argv*/)
{
    return InformationRequest::Play;
}

void writeNoticeLine(std::string_view /*text*/) {}

bool statusLineWanted()
{
    return false;
}

void writeStatusLine(std::string_view /*text*/) {}

const char* failureReason()
{
    return "";
}

const char* moduleFileName(int /*argc*/, char** /*argv*/)
{
    // The whole command line, not the C runtime's split of it: the name is
    // everything after the program's own, quotes and spaces included.
    return fileNameInCommandLine(GetCommandLineA());
}

bool readModuleFile(const char* name, std::span<std::uint8_t> image)
{
    const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false; // missing, a directory, or no permission
    }
    DWORD count = 0;
    const BOOL read = ReadFile(file, image.data(), static_cast<DWORD>(image.size()), &count, nullptr);
    CloseHandle(file);
    return read != FALSE; // a file that cannot be read counts as one that cannot be opened
}

void exitProcess(int status)
{
    ExitProcess(static_cast<UINT>(status));
}

} // namespace qelmin::platform
