/*
 * Starts child processes with posix_spawn, either left running for the caller to wait on or run to
 * their end with their output collected. File actions set up the child's descriptors before the
 * program begins. The collecting way gives the child a pipe and, when asked, a pseudo-terminal,
 * drains both until they end, and only then waits for the exit status. A program that cannot be
 * started is reported by a runtime_error.
 */
#include "testing/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <stdexcept>

extern char** environ;

namespace qelmin::testing {
namespace {

// A pseudo-terminal's master side, and the name of its other side.
int openTerminal(std::string& otherSide)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // ptsname may return a static buffer that a later call overwrites, so the name is copied at
    // once.
    otherSide = ::ptsname(master);
    return master;
}

// Reads both until each has ended: the pipe at its end, the terminal once
// its last user has gone (EIO).
void readAll(int pipe, std::string& fromPipe, int terminal, std::string& fromTerminal)
{
    // Both are polled together because a child blocked on a full terminal would never finish the
    // pipe, and the other way round. An index in sources matches the same index in targets.
    std::vector<pollfd> sources{{pipe, POLLIN, 0}};
    if (terminal >= 0) {
        sources.push_back({terminal, POLLIN, 0});
    }
    std::string* targets[] = {&fromPipe, &fromTerminal};
    char buffer[4096];
    while (sources[0].fd >= 0 || (sources.size() > 1 && sources[1].fd >= 0)) {
        if (::poll(sources.data(), sources.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // revents can also carry POLLHUP and POLLERR, which poll reports unasked, so a closed
            // source is still read and found ended.
            if (sources[i].fd < 0 || sources[i].revents == 0) {
                continue;
            }
            const ssize_t count = ::read(sources[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                sources[i].fd = -1; // poll() skips it from now on
            }
        }
    }
}

} // namespace

std::vector<char*> pointersTo(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        // These point into the strings' own storage, so words must outlive the result and stay
        // unchanged while it is used.
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int startProcess(const std::string& program, const std::vector<std::string>& arguments, const ProcessStart& how)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in the order added: with the folder changed first, a relative errorsFile is
    // opened inside it.
    if (!how.directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, how.directory.c_str());
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, how.standardOutput, STDOUT_FILENO);
    if (!how.errorsFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, how.errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    return child;
}

int waitForProcess(int child)
{
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, bool errorsOnTerminal)
{
    std::vector<std::string> argumentStrings{program};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(argumentStrings);

    // The extra entries go before the inherited ones, so a lookup from the front, as in glibc's
    // getenv, finds the caller's value for a repeated name.
    std::vector<std::string> environmentStrings(environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environmentStrings.emplace_back(*entry);
    }
    std::vector<char*> envp = pointersTo(environmentStrings);

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The write end must be copied to standard output before it is closed; the copy is what the
    // child keeps.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::string terminalName;
    const int terminal = errorsOnTerminal ? openTerminal(terminalName) : -1;
    if (errorsOnTerminal) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, terminalName.c_str(), O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_addclose(&actions, terminal);
    }
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent's write end is closed by now; were it open, the pipe would never end and readAll
    // would not return.
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        if (terminal >= 0) {
            ::close(terminal);
        }
        throw std::runtime_error("cannot start " + program);
    }

    ProcessResult result{-1, {}, {}};
    // Reading comes before waiting: a child that fills the pipe blocks until someone reads, and
    // would never exit.
    readAll(pipeEnds[0], result.standardOutput, terminal, result.terminal);
    ::close(pipeEnds[0]);
    if (terminal >= 0) {
        ::close(terminal);
    }
    const int status = waitForProcess(child);
    // A child ending with exit(3) gives 3; death by a signal leaves the -1.
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    return result;
}

} // namespace qelmin::testing
