// make-demo-module OUTPUT: writes the demo module, examples/demo.mod, byte for
// byte as the repository holds it.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "song.h"

// Returns 0 on success or after the help text, 1 when the output cannot be opened or written, and
// 2 for a wrong number of arguments.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("Usage: make-demo-module OUTPUT\n\n"
                  "Composes the demo module, synthesising its samples, and writes it to\n"
                  "OUTPUT ('-' for standard output). The repository's examples/demo.mod\n"
                  "is this program's output.");
        return 0;
    }
    if (argc != 2) {
        std::fputs("make-demo-module: give one OUTPUT file\nTry 'make-demo-module --help'.\n", stderr);
        return 2;
    }
    // Composed before the output is opened, because opening with "wb" empties an existing file.
    const std::vector<std::uint8_t> bytes = qelmin::demo::demoModule();
    const bool toStandardOutput = std::strcmp(argv[1], "-") == 0;
    std::FILE* file = toStandardOutput ? stdout : std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make-demo-module: cannot write '%s': %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed after a short write too.
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make-demo-module: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
