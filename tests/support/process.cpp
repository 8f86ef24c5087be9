// process.cpp: children through posix_spawn, their output through unnamed temporary files (no
// pipe that a chatty child could fill), waited for by waitpid.
#include "kymotest/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs children with their three standard streams redirected by spawn file actions. RunCommand and
// Start prepare those actions and hand them to Spawn, which builds the argument and environment
// arrays. RunCommand then waits, with or without a limit, and reads the output files back, while
// Start leaves the child running until the caller passes its pid to Wait. StatusOf gives both
// paths the same exit numbers.
extern char **environ;

namespace kymotest {

namespace {

// An unnamed temporary file for a child's output or input.
int ScratchFile() {
    // A writable array, because mkstemp puts the chosen name in place of the X's.
    char name[] = "/tmp/kymo-test-io-XXXXXX";
    int fd = mkstemp(name);
    // Without its name the file lives until the last descriptor on it is closed, so nothing is
    // left in /tmp even when a test dies.
    if (fd >= 0)
        unlink(name);
    return fd;
}

std::string Slurp(int fd) {
    std::string text;
    char buffer[4096];
    // The child wrote through a duplicate of this descriptor, which shares the offset: it stands
    // at the end of the output, and a read without the rewind would find nothing.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// This process's environment with the command's entries in place of those of the same name.
std::vector<std::string> Environment(const std::vector<std::string> &extra) {
    std::vector<std::string> all;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The '=' stays in the prefix, so that an entry for PATH replaces "PATH=..." but leaves
        // "PATHEXT=..." alone.
        const std::string prefix = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string &x) {
            return x.compare(0, prefix.size(), prefix) == 0;
        });
        if (!replaced)
            all.push_back(entry);
    }
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

// fd as the child's standard input; /dev/null when fd is -1.
void StandardInput(posix_spawn_file_actions_t *actions, int fd) {
    if (fd >= 0)
        posix_spawn_file_actions_adddup2(actions, fd, 0);
    else
        posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
}

// Signals follow the shell's convention: a child killed by SIGKILL (9) gives 137.
int StatusOf(int st) {
    if (WIFEXITED(st))
        return WEXITSTATUS(st);
    if (WIFSIGNALED(st))
        return 128 + WTERMSIG(st);
    return -1;
}

// Spawns with stdin/stdout/stderr set up by `actions`; returns the pid or -1 (error in rc).
int Spawn(const Command &command, posix_spawn_file_actions_t *actions, int &rc) {
    // Holds the strings that envp points into, so it must live until posix_spawnp has returned.
    std::vector<std::string> envStrings = Environment(command.env);
    std::vector<char *> args, envp;
    for (const std::string &a : command.argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : envStrings)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    // File actions run in the order they were added. The folder change comes after the callers'
    // redirections, so relative output paths given to Start are still taken from this process's
    // folder.
    if (!command.cwd.empty())
        posix_spawn_file_actions_addchdir_np(actions, command.cwd.c_str());
    pid_t pid = -1;
    // With an empty argv, args[0] is the closing null pointer; EINVAL reports that without trying
    // to spawn.
    rc = command.argv.empty()
             ? EINVAL
             : posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data());
    return rc == 0 ? pid : -1;
}

} // namespace

Result RunCommand(const Command &command) {
    Result r;
    // A descriptor from the caller wins over text input. -1 means that no text has to be written,
    // so it is a failure only when text was to be passed.
    const int in = command.input.empty() || command.inputFd >= 0 ? -1 : ScratchFile();
    const int out = ScratchFile(), err = ScratchFile();
    if (out < 0 || err < 0 || (!command.input.empty() && command.inputFd < 0 && in < 0)) {
        r.err = "cannot make a temporary file";
        for (int fd : {in, out, err})
            if (fd >= 0)
                close(fd);
        return r;
    }
    if (in >= 0) {
        if (write(in, command.input.data(), command.input.size()) !=
            static_cast<ssize_t>(command.input.size()))
            r.err = "cannot write the standard input";
        // The child inherits the offset too: left at the end, its first read would meet the end of
        // the file.
        lseek(in, 0, SEEK_SET);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    StandardInput(&actions, command.inputFd >= 0 ? command.inputFd : in);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    int rc = 0;
    const int pid = Spawn(command, &actions, rc);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0) {
        r.err = "cannot start " +
                (command.argv.empty() ? std::string("nothing") : command.argv[0]) + ": " +
                std::strerror(rc);
        r.status = 127;
    } else if (command.timeoutMs <= 0) {
        r.status = Wait(pid);
    } else {
        // Polled: the child's end and the limit, whichever comes first.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(command.timeoutMs);
        int st = 0;
        for (;;) {
            // WNOHANG returns 0 while the child still runs, which falls through to the deadline
            // check and the short sleep.
            const pid_t done = waitpid(pid, &st, WNOHANG);
            if (done == pid) {
                r.status = StatusOf(st);
                break;
            }
            if (done < 0 && errno != EINTR) {
                r.status = -1;
                break;
            }
            // Looked at after waitpid, so a child that has already ended gives its own status even
            // when the limit has passed.
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid, SIGKILL);
                r.timedOut = true;
                // The killed child must still be waited for, or it would stay a zombie; this also
                // gives the status, 137 for SIGKILL.
                r.status = Wait(pid);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (pid >= 0) {
        // Read after the child has ended, on a timeout as well, so what it printed before the kill
        // is kept. Standard error is appended, behind a possible message about the input.
        r.out = Slurp(out);
        r.err += Slurp(err);
    }
    for (int fd : {in, out, err})
        if (fd >= 0)
            close(fd);
    return r;
}

int Start(const Command &command, const std::string &outPath, const std::string &errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    StandardInput(&actions, command.inputFd);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    int rc = 0;
    const int pid = Spawn(command, &actions, rc);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(int pid) {
    int st = 0;
    pid_t done;
    // A signal handled by this process can interrupt the wait, which says nothing about the child,
    // so it is asked again.
    while ((done = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
    }
    return done == pid ? StatusOf(st) : -1;
}

bool OnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    const std::string list = path ? path : "/usr/bin:/bin";
    // After the last folder start becomes list.size() + 1 and ends the loop: for the 13 characters
    // of "/usr/bin:/bin" it takes the values 0, 9 and 14.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (access((list.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string Describe(const std::vector<std::string> &argv) {
    std::string text;
    for (const std::string &a : argv)
        text += (text.empty() ? "" : " ") + ("'" + a + "'");
    return text;
}

} // namespace kymotest
