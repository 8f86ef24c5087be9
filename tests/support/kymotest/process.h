// process.h: running a program from a test: arguments, environment, folder, standard input
// and a time limit in; exit status, standard output and standard error out.
#pragma once

#include <string>
#include <vector>

namespace kymotest {

struct Command {
    std::vector<std::string> argv; // argv[0] is searched on PATH when it holds no slash
    std::vector<std::string> env;  // "NAME=value" entries that replace or add to this process's
    std::string cwd;               // empty: this process's folder
    std::string input;             // standard input; empty: /dev/null
    int inputFd = -1;              // this descriptor as standard input instead (a pipe, a tty)
    int timeoutMs = 0;             // killed (SIGKILL) when it runs longer; 0: no limit
};

struct Result {
    int status = -1; // exit status, or 128 + signal; 127 when it could not start
    bool timedOut = false;
    std::string out, err;
};

// Runs the command and waits for it.
Result RunCommand(const Command &command);

// Starts the command in the background with standard output and error into the files named;
// returns its pid, -1 when it could not start. Text input and the time limit do not apply.
int Start(const Command &command, const std::string &outPath, const std::string &errPath);
// Waits for a child; returns its status as RunCommand does, -1 when pid is no child.
int Wait(int pid);

// Whether an executable of that name is in one of PATH's folders.
bool OnPath(const std::string &program);

// The command line quoted for messages.
std::string Describe(const std::vector<std::string> &argv);

} // namespace kymotest
