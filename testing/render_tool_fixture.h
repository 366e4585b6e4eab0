#pragma once

// What the suites of qelmin-render, run as a program, share: a fresh folder
// for each test and the program run in it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "qelmin.h"
#include "testing/run_process.h"

namespace qelmin::testing {
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// What the tool says it is, from the version the C API's header states,
// which the build reads for every program.
inline std::string versionName()
{
    return "qelmin-render " + std::to_string(QELMIN_VERSION_MAJOR) + "." + std::to_string(QELMIN_VERSION_MINOR) + "."
           + std::to_string(QELMIN_VERSION_PATCH);
}

inline Bytes readFile(const fs::path& path)
{
    std::ifstream file{path, std::ios::binary};
    return Bytes{std::istreambuf_iterator<char>{file}, {}};
}

inline void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file{path, std::ios::binary};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string{"'\\''"} : std::string{c};
    }
    return result + "'";
}

struct Outcome {
    int status; // the exit status, or -1 when a signal ended the program
    Bytes out;
    std::string err;
};

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qelmin-render-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override { fs::remove_all(dir); }

    // Runs the command in the test's folder; `arguments` are shell words.
    Outcome run(const std::string& program, const std::string& arguments, const std::string& prefix = "") const
    {
        const fs::path out = dir / "run.out";
        const fs::path err = dir / "run.err";
        const std::string command = prefix + quoted(program) + " " + arguments + " >" + quoted(out.string());
        const int status = waitForProcess(startProcess("/bin/sh", {"-c", command}, {dir.string(), STDOUT_FILENO, err.string()}));
        Outcome result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), {}};
        const Bytes errBytes = readFile(err);
        result.err.assign(errBytes.begin(), errBytes.end());
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    Outcome render(const std::string& arguments, const std::string& prefix = "") const
    {
        return run(QELMIN_RENDER, arguments, prefix);
    }

    // Starts qelmin-render in the test's folder with standard output on
    // `standardOutput` and standard error into a file, read by errors().
    pid_t startRender(const std::vector<std::string>& arguments, int standardOutput) const
    {
        return startProcess(QELMIN_RENDER, arguments, {dir.string(), standardOutput, (dir / "start.err").string()});
    }

    std::string errors() const
    {
        const Bytes bytes = readFile(dir / "start.err");
        fs::remove(dir / "start.err");
        return {bytes.begin(), bytes.end()};
    }

    // qelmin-render with `arguments` is refused: status 2, the reason as the
    // first line of its errors, and no file written besides `input`.
    void expectRefused(const std::string& input, const std::string& arguments, const std::string& reason) const
    {
        const Outcome result = render(input + " " + arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "qelmin-render: " + reason) << arguments;
        EXPECT_EQ(filesBesides({input}), std::vector<std::string>{}) << arguments;
    }

    // The names in the test's folder, other than those given.
    std::vector<std::string> filesBesides(std::initializer_list<std::string> expected) const
    {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator{dir}) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                others.push_back(name);
            }
        }
        return others;
    }

    const Bytes demo = readFile(DEMO_MODULE);
    fs::path dir;
};

} // namespace qelmin::testing
