// scriptguard.cpp: the run-time and memory limits of widget scripts (watchdog thread, halt on
// the window thread), quiet halts when the bar ends, the log of halted runs and of commands'
// output, adopted children, and the scripts' standard input.
#include "scriptguard.h"

#include "hoststate.h"
#include "signals.h"
#include "widgetwatch.h"

#include <pmdriver.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

namespace {

using Clock = WatchClock;
using std::chrono::milliseconds;

// A run that a halt has not ended after StrayAfter waits for a command that the interpreter
// runs itself (ADDRESS SYSTEM): the bar's own processes get SIGTERM, SIGKILL after
// StrayKillAfter; the halt is asked for again after HaltRepeat (a signal may have been merged
// with another one). While a run is in progress the watchdog looks at least every Poll for a
// signal that asked the bar to end.
const milliseconds StrayAfter(20), StrayKillAfter(220), HaltRepeat(250), Poll(50);
// While a run with a memory limit is in progress the watchdog reads the bar's resident memory
// at least every MemoryPoll.
const milliseconds MemoryPoll(10);

// The widget messages being handled on the window thread, innermost last.
struct Handled {
    WidgetRec *widget;
    ULONG msg;
};
std::vector<Handled> Handling;

struct Run {
    ULONG serial = 0;
    WidgetRec *widget = nullptr; // null: a run outside any widget's handling
    bool dblClk = false;
    uint32_t limitMs = 0; // 0: no limit
    Clock::time_point start;
    Clock::time_point haltAt;   // when the halt was first asked for
    bool haltSent = false;      // by the limit or a signal
    bool overLimit = false;     // halted for its time limit (logged at its end)
    bool overMemory = false;    // halted for its memory limit (logged at its end)
    uint64_t rssStart = 0;      // the bar's resident memory when it began, in bytes
    uint64_t growthAtHalt = 0;  // growth when the memory halt was asked for
    uint64_t peakGrowth = 0;    // the largest growth the watchdog saw
    int strays = 0;             // 0: none ended, 1: SIGTERM sent, 2: SIGKILL sent
    Clock::time_point repeatAt; // when the halt is asked for again
};

// The watchdog sleeps in a read of a timer (CLOCK_MONOTONIC, the clock of WatchClock) that
// whoever changes when it must look next sets: a run that begins sets it and a run that ends
// clears it, on the window thread, without waking the watchdog (two system calls, no switch to
// another thread); the watchdog itself sets it for its next look while runs go on.
struct Guard {
    ScriptLimits limits;
    std::mutex mutex;
    int timer = -1;        // timerfd
    std::vector<Run> runs; // runs in progress on the window thread, innermost last
    // When the watchdog looks next (max: it sleeps until the timer is set). A run that begins
    // sets the timer only when its first look comes before that.
    Clock::time_point wakeAt = Clock::time_point::max();
    bool quit = false;
    std::thread watchdog;
    pthread_t windowThread{};
    std::atomic<pid_t> windowTid{0}; // its kernel thread id, for /proc/self/task
    bool started = false;
};
Guard G;

// Sets the watchdog's timer to `at` (max: cleared; at or before now: at once). With G.mutex.
void SetWakeAt(Clock::time_point at) {
    G.wakeAt = at;
    itimerspec spec{};
    if (at != Clock::time_point::max()) {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
        // 0 would clear the timer: a time already passed is 1 ns after the clock's start.
        spec.it_value.tv_sec = ns > 0 ? static_cast<time_t>(ns / 1000000000) : 0;
        spec.it_value.tv_nsec = ns > 0 ? static_cast<long>(ns % 1000000000) : 1;
    }
    timerfd_settime(G.timer, TFD_TIMER_ABSTIME, &spec, nullptr);
}

// The run that the halt signal is meant for, and whether it is halted because the bar ends.
std::atomic<ULONG> HaltTarget{0};
std::atomic<bool> HaltForStop{false};

// The bar's resident memory in bytes (/proc/self/statm, kept open); 0 when it cannot be read.
int StatmFd = -1;
uint64_t ResidentBytes() {
    if (StatmFd < 0)
        return 0;
    char text[128];
    const ssize_t n = pread(StatmFd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2)
        return 0;
    static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return resident * page;
}

std::string MiB(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// Runs in progress on the window thread, and whether the calling thread is the window thread:
// read by the SIGCHLD handler.
volatile sig_atomic_t RunDepth = 0;
thread_local bool OnWindowThread = false;
// Set by every SIGCHLD: the end of a run reaps only when a child ended meanwhile.
volatile sig_atomic_t ChildEnded = 0;

// The bar is a child subreaper: what a command leaves behind when its parent ends becomes the
// bar's child (so that a halt can end it) instead of init's. Those children are reaped here,
// and only while no script runs: a command's own child, which the command environment or the
// interpreter waits for by its pid, exists only during a run, so its status is never taken.
void ReapAdoptedChildren() {
    int status;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
}

void OnChildSignal(int) {
    ChildEnded = 1;
    if (!OnWindowThread || RunDepth != 0)
        return; // the end of the run reaps
    const int saved = errno;
    ReapAdoptedChildren();
    errno = saved;
}

int HaltSignal() {
    return SIGRTMIN + 1;
}

std::string ReadSmallFile(const std::string &path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text, '\0');
    return text;
}

// On the window thread: the interpreter's halt takes effect only on the thread that asks.
void OnHaltSignal(int) {
    const int saved = errno;
    if (HaltForStop.load())
        DrvEndScript(HaltTarget.load());
    else
        DrvHaltScript(HaltTarget.load());
    errno = saved;
}

void WatchBegin(void *, WidgetRec &w, ULONG msg, int) {
    Handling.push_back({&w, msg});
}

void WatchEnd(void *, WidgetRec &, ULONG, int, WatchClock::duration) {
    if (!Handling.empty())
        Handling.pop_back();
}

// The widget's title from its setup string (%XX escapes decoded), else its class title.
std::string TitleOf(const WidgetRec &w) {
    std::string title;
    if (PSZ value = ctrScanSetupString(w.setup.c_str(), "TITLE")) {
        for (const char *p = value; *p; ++p) {
            unsigned int byte = 0;
            if (*p == '%' && std::sscanf(p + 1, "%2x", &byte) == 1 && p[1] && p[2]) {
                title += static_cast<char>(byte);
                p += 2;
            } else {
                title += *p;
            }
        }
        ctrFreeSetupValue(value);
    }
    if (title.empty() && w.cls && w.cls->pcszClassTitle)
        title = w.cls->pcszClassTitle;
    return title;
}

// Logs a halted run with its reason; a halt for a limit is also said on standard error. A halt
// that the bar's end caused is only logged: the bar is ending as asked, nothing failed.
void ReportHalt(const Run &r, const DRVSCRIPTRUN &run) {
    const Clock::time_point now = Clock::now();
    const long long ms = std::chrono::duration_cast<milliseconds>(now - r.start).count();
    const char *reason = r.overMemory ? "memory" : r.overLimit ? "time" : "shutdown";
    Event ev("halt");
    if (r.widget)
        ev.Widget(r.widget->index);
    ev.Num("ms", ms)
        .Num("limit", r.limitMs)
        .Str("script", r.dblClk ? "double-click" : "sampling")
        .Num("result", run.lResult)
        .Str("reason", reason);
    if (r.overMemory)
        ev.Num("memory_limit", G.limits.memoryBytes)
            .Num("growth", r.growthAtHalt)
            .Num("peak_growth", r.peakGrowth)
            .Num("halt_ms", std::chrono::duration_cast<milliseconds>(now - r.haltAt).count());
    TheHost().log.Write(ev);
    if (!r.overLimit && !r.overMemory)
        return;
    const std::string who =
        r.widget ? "widget " + std::to_string(r.widget->index) + " \"" + TitleOf(*r.widget) + "\""
                 : std::string("a script outside any widget");
    const std::string script = r.dblClk ? "double-click" : "sampling";
    if (r.overMemory)
        Complain(who + ": its " + script + " script grew the bar's memory by " +
                 MiB(r.growthAtHalt) + ", more than its limit of " + MiB(G.limits.memoryBytes) +
                 ", and was halted");
    else
        Complain(who + ": its " + script + " script ran " + std::to_string(ms) +
                 " ms, longer than its limit of " + std::to_string(r.limitMs) +
                 " ms, and was halted");
}

BOOL EXPENTRY OnScriptRun(PVOID, ULONG event, PDRVSCRIPTRUN run) {
    if (event == DRV_RUN_END)
        NoteScriptRunEnded(); // the reset after it, if any, replaced the handlers
    // Every use of the interpreter is a run that begins and ends here, and the interpreter is
    // what puts handlers of its own in place (at its first use after a reset, just before a
    // run begins; a command of its shell): the bar's go back at each begin and end, and a
    // script's SAY that lost its stream is noted.
    EnsureSignalHandlers();
    if (event == DRV_RUN_BEGIN) {
        if (StopRequested())
            return FALSE; // the bar is ending: no new run
        Run r;
        r.serial = run->ulSerial;
        r.widget = Handling.empty() ? WidgetBeingCreated() : Handling.back().widget;
        r.dblClk = !Handling.empty() && Handling.back().msg == WM_BUTTON1DBLCLK;
        r.limitMs = r.dblClk ? G.limits.dblClkMs : G.limits.samplingMs;
        if (G.limits.memoryBytes != 0)
            r.rssStart = ResidentBytes();
        r.start = Clock::now();
        {
            std::lock_guard lock(G.mutex);
            G.runs.push_back(r);
            RunDepth = RunDepth + 1;
            // The watchdog's first look at this run: at its limit, or sooner for the memory
            // and for a signal that asks the bar to end; set only when it comes before the
            // look already set (bursts of short runs move the timer once a run at most).
            milliseconds first = G.limits.memoryBytes != 0 ? MemoryPoll : Poll;
            if (r.limitMs != 0)
                first = std::min(first, milliseconds(r.limitMs));
            if (r.start + first < G.wakeAt)
                SetWakeAt(r.start + first);
        }
        return TRUE;
    }
    Run r;
    bool found = false;
    {
        std::lock_guard lock(G.mutex);
        for (size_t i = G.runs.size(); i-- > 0;)
            if (G.runs[i].serial == run->ulSerial) {
                r = G.runs[i];
                G.runs.erase(G.runs.begin() + static_cast<long>(i));
                found = true;
                RunDepth = RunDepth - 1;
                break;
            }
        // No run left: the watchdog has nothing to look at until the next one begins.
        if (G.runs.empty() && G.wakeAt != Clock::time_point::max())
            SetWakeAt(Clock::time_point::max());
    }
    if (RunDepth == 0 && ChildEnded != 0) {
        ChildEnded = 0; // before the reaping: a child that ends during it is reaped next time
        ReapAdoptedChildren();
    }
    // A halt that reached the run before it ended: for a limit, or because the bar ends (asked
    // by the watchdog or by the signal handler itself).
    if (found && run->fHalted && (r.overLimit || r.overMemory || StopRequested()))
        ReportHalt(r, *run);
    // A run ended because the bar is ending stops nobody: the module sees it as skipped.
    if (found && r.widget && !r.dblClk && run->ulDepth == 0 && !StopRequested())
        NoteSamplingRunEnd(*r.widget, *run);
    return TRUE;
}

// The process that the window thread waits for in wait4(2), read from its
// /proc/self/task/TID/syscall ("NR arg0 ..."): the command of the interpreter's own shell that
// is running (0 when the thread waits for none).
pid_t AwaitedCommand() {
    const pid_t tid = G.windowTid.load();
    if (tid <= 0)
        return 0;
    const std::string call = ReadSmallFile("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long nr = -1;
    unsigned long long arg0 = 0;
    if (std::sscanf(call.c_str(), "%ld %llx", &nr, &arg0) != 2 || nr != SYS_wait4)
        return 0;
    const auto pid = static_cast<pid_t>(static_cast<int>(arg0));
    return pid > 0 ? pid : 0;
}

// The commands of a halted run that the interpreter runs itself (those of the CMD environment
// have groups of their own, which the platform ends): every process that descends from the bar
// and stays in its process group; and the command the window thread waits for with all that
// descends from it, also what left its group or session, and what the bar adopted (as child
// subreaper) since that command started.
std::vector<pid_t> StrayCommands() {
    struct Proc {
        pid_t pid, ppid, pgrp;
        unsigned long long start; // clock ticks after boot
    };
    std::vector<Proc> procs;
    if (DIR *dir = opendir("/proc")) {
        while (dirent *e = readdir(dir)) {
            if (e->d_name[0] < '1' || e->d_name[0] > '9')
                continue;
            const std::string stat = ReadSmallFile("/proc/" + std::string(e->d_name) + "/stat");
            const size_t close = stat.rfind(')');
            char state = 0;
            int ppid = 0, pgrp = 0;
            unsigned long long start = 0;
            // Fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt
            // majflt cmajflt utime stime cutime cstime priority nice threads itrealvalue
            // starttime.
            if (close != std::string::npos &&
                std::sscanf(stat.c_str() + close + 1,
                            " %c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d "
                            "%*d %llu",
                            &state, &ppid, &pgrp, &start) == 4 &&
                state != 'Z')
                procs.push_back({static_cast<pid_t>(std::atoi(e->d_name)), ppid, pgrp, start});
        }
        closedir(dir);
    }
    const pid_t self = getpid(), group = getpgrp(), awaited = AwaitedCommand();
    auto find = [&](pid_t pid) -> const Proc * {
        for (const Proc &p : procs)
            if (p.pid == pid)
                return &p;
        return nullptr;
    };
    const Proc *awaitedProc = awaited > 0 ? find(awaited) : nullptr;
    // Whether `p` descends from `root` through its parents.
    auto descends = [&](const Proc &p, pid_t root) {
        pid_t up = p.ppid;
        for (int depth = 0; depth < 64 && up > 1; ++depth) {
            if (up == root)
                return true;
            if (up == self)
                return false;
            const Proc *parent = find(up);
            up = parent ? parent->ppid : 0;
        }
        return false;
    };
    std::vector<pid_t> strays;
    for (const Proc &p : procs) {
        if (p.pid == self)
            continue;
        const bool inGroup = p.pgrp == group && descends(p, self);
        bool ofAwaited = false;
        if (awaitedProc) {
            ofAwaited = p.pid == awaited || descends(p, awaited);
            // Adopted since the command started, or descending from such a process.
            for (pid_t up = p.pid; !ofAwaited && up > 1 && up != self;) {
                const Proc *q = find(up);
                if (!q)
                    break;
                if (q->ppid == self && q->start >= awaitedProc->start)
                    ofAwaited = true;
                up = q->ppid;
            }
        }
        if (inGroup || ofAwaited)
            strays.push_back(p.pid);
    }
    return strays;
}

void EndStrayCommands(int sig) {
    for (pid_t pid : StrayCommands())
        kill(pid, sig);
}

// The watchdog: sleeps until the next run's limit passes, then has it halted; a halt that does
// not end its run ends the commands it waits for.
void Watch() {
    std::unique_lock lock(G.mutex);
    while (!G.quit) {
        const Clock::time_point now = Clock::now();
        Clock::time_point due = Clock::time_point::max();
        bool halt = false, watchMemory = false;
        int stray = 0;
        const uint64_t memoryLimit = G.limits.memoryBytes;
        const uint64_t rss = memoryLimit != 0 && !G.runs.empty() ? ResidentBytes() : 0;
        for (Run &r : G.runs) {
            const uint64_t growth = rss > r.rssStart && r.rssStart != 0 ? rss - r.rssStart : 0;
            r.peakGrowth = std::max(r.peakGrowth, growth);
            if (!r.haltSent) {
                const bool over = r.limitMs != 0 && now >= r.start + milliseconds(r.limitMs);
                const bool overMemory = memoryLimit != 0 && growth > memoryLimit;
                const bool stop = StopRequested();
                if (over || overMemory || stop) {
                    r.haltSent = true;
                    r.overLimit = over && !stop;
                    r.overMemory = overMemory && !over && !stop;
                    r.growthAtHalt = growth;
                    r.haltAt = r.repeatAt = now;
                } else if (r.limitMs != 0) {
                    due = std::min(due, r.start + milliseconds(r.limitMs));
                }
            }
            watchMemory = watchMemory || (memoryLimit != 0 && r.rssStart != 0);
            if (!r.haltSent)
                continue;
            if (now >= r.repeatAt) {
                r.repeatAt = now + HaltRepeat;
                HaltTarget.store(r.serial);
                HaltForStop.store(!r.overLimit && !r.overMemory);
                halt = true;
            }
            if (r.strays == 0 && now >= r.haltAt + StrayAfter) {
                r.strays = 1;
                stray = std::max(stray, SIGTERM);
            } else if (r.strays == 1 && now >= r.haltAt + StrayKillAfter) {
                r.strays = 2;
                stray = SIGKILL;
            }
            due = std::min(due, r.repeatAt);
            if (r.strays < 2)
                due = std::min(due, r.haltAt + (r.strays == 0 ? StrayAfter : StrayKillAfter));
        }
        if (halt)
            pthread_kill(G.windowThread, HaltSignal());
        if (stray != 0) {
            lock.unlock();
            EndStrayCommands(stray);
            lock.lock();
            continue;
        }
        if (G.runs.empty())
            SetWakeAt(Clock::time_point::max());
        else
            SetWakeAt(std::min(due, Clock::now() + (watchMemory ? MemoryPoll : Poll)));
        lock.unlock();
        uint64_t expired = 0;
        ssize_t got;
        while ((got = read(G.timer, &expired, sizeof expired)) < 0 && errno == EINTR) {
        }
        if (got < 0) // no timer (timerfd_create failed): looks every MemoryPoll instead
            std::this_thread::sleep_for(MemoryPoll);
        lock.lock();
    }
}

VOID EXPENTRY OnCommandOutput(PVOID, PCSZ command, const CHAR *output, ULONG cb,
                              unsigned long long total) {
    Event ev("cmd-output");
    {
        std::lock_guard lock(G.mutex);
        if (!G.runs.empty() && G.runs.back().widget)
            ev.Widget(G.runs.back().widget->index);
    }
    TheHost().log.Write(ev.Str("command", command ? command : "")
                            .Str("output", std::string_view(output, cb))
                            .Num("bytes", static_cast<int64_t>(total)));
}

// A desktop program's standard input is empty: a script's PULL or LINEIN() with nothing queued
// gets an empty line at once instead of waiting on the terminal or pipe the bar started with.
void EmptyStandardInput() {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fd != STDIN_FILENO) {
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
    std::clearerr(stdin);
}

} // namespace

void StartScriptGuard(const ScriptLimits &limits) {
    if (G.started)
        return;
    G.limits = limits;
    G.windowThread = pthread_self();
    G.windowTid.store(static_cast<pid_t>(syscall(SYS_gettid)));
    OnWindowThread = true;
    EmptyStandardInput();

    struct sigaction sa {};
    sa.sa_handler = OnHaltSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(HaltSignal(), &sa, nullptr);

    if (StatmFd < 0)
        StatmFd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction chld {};
    chld.sa_handler = OnChildSignal;
    sigemptyset(&chld.sa_mask);
    chld.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &chld, nullptr);
    ReapAdoptedChildren();

    AddWatchObserver({WatchBegin, WatchEnd, nullptr});
    DrvSetScriptRunProc(OnScriptRun, nullptr);
    DrvSetCommandOutputProc(OnCommandOutput, nullptr);

    // Signals meant for the bar go to the window thread, never to the watchdog.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    G.quit = false;
    if (G.timer < 0)
        G.timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    G.wakeAt = Clock::time_point::max();
    G.watchdog = std::thread(Watch);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    G.started = true;
}

void StopScriptGuard() {
    if (!G.started)
        return;
    {
        std::lock_guard lock(G.mutex);
        G.quit = true;
        SetWakeAt(Clock::time_point::min()); // at once
    }
    G.watchdog.join();
    DrvSetScriptRunProc(nullptr, nullptr);
    DrvSetCommandOutputProc(nullptr, nullptr);
    G.started = false;
}

} // namespace host
