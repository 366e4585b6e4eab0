// make-busy-module TAG OUTPUT: writes the benchmark's busy module for TAG
// ("M.K.", "6CHN", "8CHN", "10CH", "12CH") to OUTPUT, so that whole-process
// renders (qelmin-render) can be timed on the very module the benchmark uses.
#include <cstdio>
#include <cstring>

#include "busy_module.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: make-busy-module TAG OUTPUT\n", stderr);
        return 2;
    }
    const std::vector<std::uint8_t> bytes = qelmin::bench::busyModule(argv[1]);
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make-busy-module: cannot write '%s'\n", argv[2]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make-busy-module: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
