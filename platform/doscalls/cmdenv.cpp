// cmdenv.cpp: the "CMD" command environment of the REXX interpreter. Regina loses its own CMD
// environment after the first script of a thread, so this library registers a subcommand
// handler of that name: a command runs through /bin/sh -c in a process group of its own with
// standard input closed, and RC is its exit status. The handler waits for the command while
// watching for a halt of the run (DrvHaltScript): the command's group and every process that
// descends from it (also one that left the group or the session) then get SIGTERM, SIGKILL
// 200 ms later, so that a halted script never waits for its command and leaves nothing of it.
// Standard output goes to the host's output procedure when it has one. Also switches unknown
// routines from "run as a command" to error 43.
#include "internal.h"

#include <pmdriver.h>

#define INCL_RXSUBCOM
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

extern char **environ;

namespace kymo::doscalls {
namespace {

constexpr const char *kEnvironment = "CMD";
constexpr const char *kNoExtCommands = "NOEXT_COMMANDS_AS_FUNCS";
constexpr int kTermGraceMs = 200; // from SIGTERM to SIGKILL of a halted command's group

std::mutex g_outputMutex;
DRVCMDOUTPUTPROC *g_outputProc = nullptr;
PVOID g_outputCtx = nullptr;

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
}

// What a command wrote to its standard output: the first DRV_CMD_OUTPUT_KEPT bytes and the
// count of all.
struct Output {
    int fd = -1;
    std::string kept;
    unsigned long long total = 0;

    // Reads what is there; false at end of file or on an error.
    bool ReadSome() {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) {
                total += static_cast<unsigned long long>(n);
                if (kept.size() < DRV_CMD_OUTPUT_KEPT)
                    kept.append(buf, std::min<size_t>(static_cast<size_t>(n),
                                                      DRV_CMD_OUTPUT_KEPT - kept.size()));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
};

// Whether a process of group pgid still runs (zombies, whose parent has not reaped them yet,
// do not count).
bool GroupRuns(pid_t pgid) {
    if (kill(-pgid, 0) != 0)
        return false;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return true;
    bool runs = false;
    while (dirent *entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        char path[300], stat[512];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = read(fd, stat, sizeof stat - 1);
        close(fd);
        if (n <= 0)
            continue;
        stat[n] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        const char *after = std::strrchr(stat, ')');
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (after && std::sscanf(after + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 &&
            pgrp == pgid && state != 'Z' && state != 'X') {
            runs = true;
            break;
        }
    }
    closedir(proc);
    return runs;
}

// Sends sig to the command's group and to its whole tree, gathered again first: what its
// members started since the last signal belongs to it too.
void SignalCommand(pid_t pid, ProcessTree &tree, int sig) {
    tree.Gather(pid, pid);
    tree.Signal(sig);
    kill(-pid, sig);
}

// Waits for the command (process group pid) to end and collects its output. On a halt the
// command's tree (ProcessTree) gets SIGTERM, then SIGKILL when it has not ended within
// kTermGraceMs; what outlives the command itself goes the same way. A command that ends
// without a halt ends nothing: what it left running in the background stays. The child's wait
// status, or -1 when lost.
int WaitForCommand(pid_t pid, Output &out) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool halted = false, killed = false, reaped = false;
    int status = 0;
    Clock::time_point killAt{};
    ProcessTree tree;
    while (!reaped) {
        if (!halted && HaltAsked()) {
            halted = true;
            Trace("CMD: halted, ending the processes of command %d", static_cast<int>(pid));
            SignalCommand(pid, tree, SIGTERM);
            killAt = Clock::now() + std::chrono::milliseconds(kTermGraceMs);
        }
        if (halted && !killed && Clock::now() >= killAt) {
            SignalCommand(pid, tree, SIGKILL);
            killed = true;
        }
        pollfd fds[3];
        nfds_t count = 0;
        if (pidfd >= 0)
            fds[count++] = {pidfd, POLLIN, 0};
        if (out.fd >= 0)
            fds[count++] = {out.fd, POLLIN, 0};
        const int haltFd = HaltEventFd();
        if (haltFd >= 0 && !halted)
            fds[count++] = {haltFd, POLLIN, 0};
        int timeout = pidfd >= 0 ? -1 : 10; // without a process descriptor: look every 10 ms
        if (halted && !killed)
            timeout = timeout < 0 ? MsUntil(killAt) : std::min(timeout, MsUntil(killAt));
        if (poll(fds, count, timeout) < 0 && errno != EINTR)
            break;
        if (haltFd >= 0 && !halted)
            ClearHaltEvent(); // HaltAsked() says whether it was meant for this run
        if (out.fd >= 0 && !out.ReadSome()) {
            close(out.fd); // end of file: the command and everything it started closed it
            out.fd = -1;
        }
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            reaped = true;
        else if (got < 0 && errno != EINTR)
            break;
    }
    if (pidfd >= 0)
        close(pidfd);
    if (out.fd >= 0) {
        out.ReadSome(); // what is there now; a process the command left behind may keep it open
        close(out.fd);
        out.fd = -1;
    }
    if (halted && !killed) {
        // What stays of the command's processes after it ended: SIGTERM reached them already.
        while ((GroupRuns(pid) || tree.AnyRuns()) && Clock::now() < killAt)
            usleep(5000);
        SignalCommand(pid, tree, SIGKILL);
    }
    return reaped ? status : -1;
}

// Runs command; its exit status (128 + signal number when a signal ended it), or -1 when it
// could not be started or its status was lost.
int RunCommand(const std::string &command) {
    // SIGCHLD stays blocked in this thread until the child is reaped, so that a SIGCHLD handler
    // of the host cannot reap it first on this thread.
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &chld, &old);

    DRVCMDOUTPUTPROC *outputProc;
    PVOID outputCtx;
    {
        std::lock_guard lock(g_outputMutex);
        outputProc = g_outputProc;
        outputCtx = g_outputCtx;
    }
    Output out;
    int pipeFds[2] = {-1, -1};
    if (outputProc && pipe2(pipeFds, O_CLOEXEC) != 0) {
        Trace("CMD: no pipe for the output: %s", std::strerror(errno));
        pipeFds[0] = pipeFds[1] = -1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (pipeFds[1] >= 0)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawnattr_init(&attr);
    sigset_t dflt;
    sigemptyset(&dflt);
    sigaddset(&dflt, SIGPIPE); // a pipeline needs SIGPIPE even when the host ignores it
    sigaddset(&dflt, SIGTERM); // a host that ignores these would pass that on
    sigaddset(&dflt, SIGINT);
    sigaddset(&dflt, SIGHUP);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setsigmask(&attr, &old);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);

    std::fflush(stdout); // what the host printed comes before the command's output
    char sh[] = "sh", dashC[] = "-c";
    char *argv[] = {sh, dashC, const_cast<char *>(command.c_str()), nullptr};
    pid_t pid = -1;
    const int spawnErr = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    out.fd = pipeFds[0];
    if (out.fd >= 0)
        fcntl(out.fd, F_SETFL, fcntl(out.fd, F_GETFL) | O_NONBLOCK);

    int rc = -1;
    if (spawnErr == 0) {
        const int status = WaitForCommand(pid, out);
        if (status >= 0 && WIFEXITED(status))
            rc = WEXITSTATUS(status);
        else if (status >= 0 && WIFSIGNALED(status))
            rc = 128 + WTERMSIG(status);
    } else {
        Trace("CMD: cannot start /bin/sh: %s", std::strerror(spawnErr));
    }
    if (out.fd >= 0)
        close(out.fd);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (outputProc && out.total > 0)
        outputProc(outputCtx, command.c_str(), out.kept.data(), static_cast<ULONG>(out.kept.size()),
                   out.total);
    return rc;
}

REXXULONG APIENTRY CmdHandler(PRXSTRING command, PUSHORT flags, PRXSTRING ret) {
    int rc = -1;
    bool started = false;
    if (command && (command->strptr || command->strlength == 0)) {
        const std::string text(command->strptr ? command->strptr : "", command->strlength);
        // A NUL would cut the command short: such a command is refused, not run truncated.
        if (text.find('\0') == std::string::npos) {
            rc = RunCommand(text);
            started = rc != -1;
        }
    }
    Trace("CMD: rc %d", rc);
    const unsigned short flag = !started  ? RXSUBCOM_FAILURE
                                : rc == 0 ? RXSUBCOM_OK
                                          : RXSUBCOM_ERROR;
    NoteCommandResult(flag, rc);
    if (flags)
        *flags = flag;
    if (ret) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%d", rc);
        if (!ret->strptr || ret->strlength < static_cast<REXXULONG>(n) + 1) {
            ret->strptr = static_cast<char *>(RexxAllocateMemory(static_cast<REXXULONG>(n) + 1));
            if (!ret->strptr) {
                ret->strlength = 0;
                return 0;
            }
        }
        std::memcpy(ret->strptr, text, static_cast<size_t>(n) + 1);
        ret->strlength = static_cast<REXXULONG>(n);
    }
    return 0;
}

bool HasWord(const char *options, const char *word) {
    const size_t len = std::strlen(word);
    for (const char *p = options; *p;) {
        while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ','))
            ++p;
        const char *start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)) && *p != ',')
            ++p;
        if (static_cast<size_t>(p - start) == len && strncasecmp(start, word, len) == 0)
            return true;
    }
    return false;
}

// Unknown routines become error 43 on every run, not commands. A user's own choice either way
// is left alone (the registered CMD handler makes them error 43 even so).
void EnsureReginaOptions() {
    const char *current = std::getenv("REGINA_OPTIONS");
    if (current && (HasWord(current, kNoExtCommands) || HasWord(current, kNoExtCommands + 2)))
        return;
    std::string value = current && current[0] ? std::string(current) + " " + kNoExtCommands
                                              : std::string(kNoExtCommands);
    setenv("REGINA_OPTIONS", value.c_str(), 1);
}

// Before the first interpreter call of the process, in the thread that loads the library.
__attribute__((constructor)) void InitCommandEnvironment() {
    EnsureReginaOptions();
    DrvRegisterCommandEnvironment();
}

} // namespace
} // namespace kymo::doscalls

extern "C" {

OS2_API VOID DrvSetCommandOutputProc(DRVCMDOUTPUTPROC *pfn, PVOID pCtx) {
    std::lock_guard lock(kymo::doscalls::g_outputMutex);
    kymo::doscalls::g_outputProc = pfn;
    kymo::doscalls::g_outputCtx = pCtx;
}

OS2_API BOOL DrvRegisterCommandEnvironment(VOID) {
    using namespace kymo::doscalls;
    const REXXULONG rc = RexxRegisterSubcomExe(kEnvironment, CmdHandler, nullptr);
    if (rc == RXSUBCOM_OK)
        return TRUE;
    unsigned short flag = 0;
    const REXXULONG qrc = RexxQuerySubcom(kEnvironment, nullptr, &flag, nullptr);
    Trace("CMD registration: %lu, query %lu flag %u", rc, qrc, flag);
    return qrc == RXSUBCOM_OK && flag == RXSUBCOM_ISREG;
}

} // extern "C"
