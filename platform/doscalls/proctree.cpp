// proctree.cpp: the processes that descend from a command, found through the parent links in
// /proc, and the signals that end them all: also those that left the command's process group
// or session, and those whose parent ended so that this process (a child subreaper) adopted
// them. While the tree is gathered, each member is stopped, so that none can fork a child that
// the walk misses or end and leave one behind before the signal comes.
#include "internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kymo::doscalls {
namespace {

constexpr int kMaxRounds = 64; // walks of /proc until no new member turns up

struct ProcInfo {
    pid_t pid, ppid, pgrp;
    char state;
    unsigned long long start; // clock ticks after boot
};

// "pid (name) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime
// stime cutime cstime priority nice threads itrealvalue starttime ...": the name may hold
// blanks and parentheses, so the fields are read after its last ')'.
bool ReadProcStat(const char *pid, ProcInfo &info) {
    char path[64], text[1024];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    const char *after = std::strrchr(text, ')');
    int ppid = 0, pgrp = 0;
    char state = 0;
    if (!after || std::sscanf(after + 1,
                              " %c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d "
                              "%*d %*d %*d %*d %*d %llu",
                              &state, &ppid, &pgrp, &info.start) != 4)
        return false;
    info.pid = static_cast<pid_t>(std::atoi(pid));
    info.ppid = ppid;
    info.pgrp = pgrp;
    info.state = state;
    return true;
}

std::vector<ProcInfo> ScanProcesses() {
    std::vector<ProcInfo> procs;
    DIR *dir = opendir("/proc");
    if (!dir)
        return procs;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        ProcInfo info{};
        if (ReadProcStat(entry->d_name, info))
            procs.push_back(info);
    }
    closedir(dir);
    return procs;
}

bool Ended(const ProcInfo &p) {
    return p.state == 'Z' || p.state == 'X' || p.state == 'x';
}

} // namespace

void ProcessTree::Gather(pid_t root, pid_t group) {
    const pid_t self = getpid();
    auto member = [this](pid_t pid) {
        return std::find(members_.begin(), members_.end(), pid) != members_.end();
    };
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::vector<ProcInfo> procs = ScanProcesses();
        if (!haveStart_)
            for (const ProcInfo &p : procs)
                if (p.pid == root) {
                    rootStart_ = p.start;
                    haveStart_ = true;
                }
        bool added = false;
        for (const ProcInfo &p : procs) {
            if (p.pid == self || Ended(p) || member(p.pid))
                continue;
            // A child of this process that started after the command did is one that the
            // command left behind when its parent ended: nothing else starts processes while
            // a command runs.
            const bool adopted = p.ppid == self && haveStart_ && p.start >= rootStart_;
            if (p.pid == root || member(p.ppid) || (group > 0 && p.pgrp == group) || adopted) {
                kill(p.pid, SIGSTOP);
                members_.push_back(p.pid);
                added = true;
            }
        }
        if (!added)
            break;
    }
}

void ProcessTree::Signal(int sig) {
    for (pid_t pid : members_) {
        kill(pid, sig);
        if (sig != SIGKILL && sig != SIGSTOP)
            kill(pid, SIGCONT); // a stopped process takes the signal once it goes on
    }
}

bool ProcessTree::AnyRuns() const {
    for (pid_t pid : members_) {
        char name[16];
        std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
        ProcInfo info{};
        if (ReadProcStat(name, info) && !Ended(info))
            return true;
    }
    return false;
}

} // namespace kymo::doscalls
