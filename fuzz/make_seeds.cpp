// make-fuzz-seeds DIR: writes the fuzzer's seed corpus into DIR, one small
// module per effect, per extended effect and per format, all made by the
// tests' module builder.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fuzz/seed_modules.h"

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: make-fuzz-seeds DIR\n"
                     "Writes the fuzzer's seed corpus (one small module per effect and format) into DIR.\n");
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "make-fuzz-seeds: cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    for (const qelmin::fuzzing::Seed& seed : qelmin::fuzzing::seeds()) {
        const std::filesystem::path file = directory / (seed.name + ".mod");
        std::ofstream out{file, std::ios::binary};
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "make-fuzz-seeds: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
