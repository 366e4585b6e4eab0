// Console, command line, file read and process exit on Windows (kernel32).

#include <windows.h>

#include <cstddef>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace qelmin::platform {

namespace {

HANDLE standardOutput = INVALID_HANDLE_VALUE;
bool consoleLineOpen = false; // the last byte written was not a line's end

// Ctrl+C and Ctrl+Break on the console end play as closing the window does,
// with the status line cleared on the way out; before there is a window, as
// they would by default. On a thread of the system's own.
BOOL WINAPI endOnConsoleControl(DWORD event)
{
    const HWND window = win32::playerWindow();
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || window == nullptr) {
        return FALSE;
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

bool win32::isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != FALSE;
}

void openConsole()
{
    // Built as a console program, the player normally has a console already
    // and this fails; started without one, it gets one to report into.
    AllocConsole();
    standardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleCtrlHandler(endOnConsoleControl, TRUE);
}

void writeConsole(const char* bytes, std::size_t count)
{
    if (count == 0) {
        return;
    }
    win32::clearStatusLine(); // both streams may be the one console
    win32::writeAll(standardOutput, bytes, count);
    consoleLineOpen = bytes[count - 1] != '\n';
}

namespace {

const char* fileName = nullptr;

} // namespace

// The Windows player takes a file name and nothing else.
CommandLine readCommandLine(int /*argc*/, char** /*argv*/)
{
    // The whole command line, not the C runtime's split of it: the name is
    // everything after the program's own, quotes and spaces included.
    fileName = fileNameInCommandLine(GetCommandLineA());
    return {InformationRequest::Play, playOptionsDefault, "", 0};
}

unsigned songFileCount()
{
    return fileName != nullptr ? 1 : 0;
}

const char* songFileName(unsigned /*index*/)
{
    return fileName;
}

bool readModuleFile(const char* name, std::span<std::uint8_t> image, std::uint64_t& fileSize)
{
    const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        win32::setFailureReason(GetLastError()); // missing, a directory, or no permission
        return false;
    }
    DWORD count = 0;
    const BOOL read = ReadFile(file, image.data(), static_cast<DWORD>(image.size()), &count, nullptr);
    if (read == FALSE) {
        win32::setFailureReason(GetLastError());
    }
    DWORD highSize = 0;
    const DWORD lowSize = GetFileSize(file, &highSize);
    fileSize = lowSize == INVALID_FILE_SIZE ? count : (std::uint64_t{highSize} << 32 | lowSize);
    CloseHandle(file);
    return read != FALSE; // a file that cannot be read counts as one that cannot be opened
}

void exitProcess(int status)
{
    win32::clearStatusLine();
    // The console's own bytes may end without a line's end ("Couldn't open
    // file"); on a console window the prompt goes on the next line.
    if (consoleLineOpen && win32::isConsole(standardOutput)) {
        win32::writeAll(standardOutput, "\r\n", 2);
    }
    ExitProcess(static_cast<UINT>(status));
}

} // namespace qelmin::platform
