// cmdenv.cpp: the "CMD" command environment of the REXX interpreter. Regina loses its own CMD
// environment after the first script of a thread, so this library registers a subcommand
// handler of that name: a command runs through /bin/sh -c with standard input closed, and RC is
// its exit status. Also switches unknown routines from "run as a command" to error 43.
#include "internal.h"

#include <pmdriver.h>

#define INCL_RXSUBCOM
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char **environ;

namespace kymo::doscalls {
namespace {

constexpr const char *kEnvironment = "CMD";
constexpr const char *kNoExtCommands = "NOEXT_COMMANDS_AS_FUNCS";

// Runs command; its exit status (128 + signal number when a signal ended it), or -1 when it
// could not be started or its status was lost.
int RunCommand(const std::string &command) {
    // SIGCHLD stays blocked in this thread until the child is reaped, so that a SIGCHLD handler
    // of the host cannot reap it first on this thread.
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &chld, &old);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attr);
    sigset_t dflt;
    sigemptyset(&dflt);
    sigaddset(&dflt, SIGPIPE); // a pipeline needs SIGPIPE even when the host ignores it
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setsigmask(&attr, &old);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::fflush(stdout); // what the host printed comes before the command's output
    char sh[] = "sh", dashC[] = "-c";
    char *argv[] = {sh, dashC, const_cast<char *>(command.c_str()), nullptr};
    pid_t pid = -1;
    const int spawnErr = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    int rc = -1;
    if (spawnErr == 0) {
        int status = 0;
        pid_t got;
        do {
            got = waitpid(pid, &status, 0);
        } while (got < 0 && errno == EINTR);
        if (got == pid && WIFEXITED(status))
            rc = WEXITSTATUS(status);
        else if (got == pid && WIFSIGNALED(status))
            rc = 128 + WTERMSIG(status);
    } else {
        Trace("CMD: cannot start /bin/sh: %s", std::strerror(spawnErr));
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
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
    if (flags)
        *flags = !started ? RXSUBCOM_FAILURE : rc == 0 ? RXSUBCOM_OK : RXSUBCOM_ERROR;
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
