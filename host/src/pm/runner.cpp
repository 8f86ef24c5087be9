// runner.cpp: the scenario runner: the commands on the bar and its widgets, message-box
// answers, the idle procedure that runs lines inside nested modal loops, and settings blocks.
#include "runner.h"
#include "snapshotfile.h"

#include "hostui.h"
#include "runstats.h"
#include "signals.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <poll.h>
#include <time.h>

namespace host {

namespace {

Runner *ActiveRunner = nullptr;

const char *AnswerName(ULONG answer) {
    switch (answer) {
    case MBID_OK:
        return "ok";
    case MBID_CANCEL:
        return "cancel";
    case MBID_ABORT:
        return "abort";
    case MBID_RETRY:
        return "retry";
    case MBID_IGNORE:
        return "ignore";
    case MBID_YES:
        return "yes";
    case MBID_NO:
        return "no";
    case MBID_HELP:
        return "help";
    case MBID_ENTER:
        return "enter";
    default:
        return "error";
    }
}

ULONG EXPENTRY MsgBoxProc(PVOID, PDRVMSGBOXINFO info) {
    ShowBarBeforeBox(info->hwndOwner);
    // A live bar leaves its boxes open for the user to answer.
    if (!ActiveRunner)
        return TheHost().headless ? MBID_OK : DRV_MBANSWER_HOLD;
    return ActiveRunner->AnswerBox(info);
}

// Boxes answered with Help by the runner, so that their log line says so (the platform
// presses Help, then OK).
std::vector<HWND> HelpAnswered;

VOID EXPENTRY MsgBoxDoneProc(PVOID, PDRVMSGBOXINFO info, ULONG answer) {
    if (ActiveRunner)
        ActiveRunner->BoxClosed(info, answer);
    bool help = false;
    for (size_t i = 0; i < HelpAnswered.size(); ++i)
        if (HelpAnswered[i] == info->hwndBox) {
            help = true;
            HelpAnswered.erase(HelpAnswered.begin() + static_cast<long>(i));
            break;
        }
    Event ev("msgbox");
    if (WidgetRec *w = WidgetFromWindow(info->hwndOwner))
        ev.Widget(w->index);
    TheHost().log.Write(ev.Num("id", info->idWindow)
                            .Str("title", info->pszTitle)
                            .Str("text", info->pszText)
                            .Num("style", info->flStyle)
                            .Str("answer", help ? "help" : AnswerName(answer)));
}

VOID EXPENTRY BeepProc(PVOID, ULONG hz, ULONG ms) {
    TheHost().log.Write(Event("beep").Num("hz", hz).Num("ms", ms));
}

} // namespace

void InstallDriverProcs(Runner *runner) {
    ActiveRunner = runner;
    DrvSetMsgBoxProc(MsgBoxProc, nullptr);
    DrvSetMsgBoxDoneProc(MsgBoxDoneProc, nullptr);
    DrvSetBeepProc(BeepProc, nullptr);
}

// The clock jumps from one due timer to the next: a tick costs the same whatever its interval.
void AdvanceClock(unsigned long ms) {
    // 64-bit: a long advance must not wrap around the 32-bit clock's value.
    const uint64_t target = uint64_t(DrvQueryClock()) + ms;
    bool stalled = false;
    while (!StopRequested()) {
        const uint64_t now = DrvQueryClock();
        if (now >= target)
            break;
        uint64_t step = std::min<uint64_t>(target - now, 0x7FFFFFFF);
        ULONG due = 0;
        if (DrvQueryNextDue(&due))
            step = due <= now ? 0 : std::min<uint64_t>(step, due - now);
        // A timer due now is dispatched at once; should it stay due, time moves on anyway.
        if (step == 0 && stalled)
            step = 1;
        stalled = step == 0;
        DrvAdvanceClock(static_cast<ULONG>(step));
        PollStatsRequest();
    }
}

// Waits until `until` or a signal, whichever comes first; forever when `until` is null.
static void WaitForTimeOrSignal(const std::chrono::steady_clock::time_point *until) {
    struct pollfd fd {
        SignalWakeFd(), POLLIN, 0
    };
    struct timespec timeout {
        0, 0
    };
    if (until) {
        const auto left = *until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
        timeout.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    if (ppoll(fd.fd >= 0 ? &fd : nullptr, fd.fd >= 0 ? 1 : 0, until ? &timeout : nullptr, nullptr) >
        0)
        DrainSignalWake();
}

// The virtual clock follows the wall clock: the bar sleeps until the next timer falls due, the
// end of the run or a signal, and wakes for nothing else. After a script that blocked longer
// than its interval the clock catches up in one jump, so the timers that fell due meanwhile
// fire once each (as PM merges pending ticks), not in a burst. `ms` is wall-clock time.
void AdvanceClockInRealTime(unsigned long ms) {
    const unsigned long long kLateEndMs = 100;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const ULONG virtualStart = DrvQueryClock();
    while (!StopRequested()) {
        unsigned long long elapsed = static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        const bool over = ms != 0 && elapsed >= ms;
        // A run that went on past the end leaves no tick to start after it; a bar that reached
        // the end by waiting still delivers the ticks due at the end.
        if (over && elapsed > ms + kLateEndMs)
            break;
        if (over)
            elapsed = ms;
        const ULONG target = virtualStart + static_cast<ULONG>(elapsed);
        const ULONG now = DrvQueryClock();
        if (target > now)
            DrvCatchUpClock(target - now);
        if (over || StopRequested())
            break;
        ULONG due = 0;
        bool timed = ms != 0;
        Clock::time_point until = start + std::chrono::milliseconds(ms);
        if (DrvQueryNextDue(&due)) {
            const Clock::time_point wake =
                start + std::chrono::milliseconds(static_cast<ULONG>(due - virtualStart));
            if (!timed || wake < until)
                until = wake;
            timed = true;
        }
        WaitForTimeOrSignal(timed ? &until : nullptr);
        PollStatsRequest();
        PollBarReread();
    }
}

Runner::Runner(std::vector<Command> commands) : commands_(std::move(commands)) {}

Runner::~Runner() {
    if (ActiveRunner == this)
        InstallDriverProcs(nullptr);
    DrvSetIdleProc(nullptr, nullptr);
}

bool Runner::Run() {
    InstallDriverProcs(this);
    DrvSetIdleProc(Idle, this);
    while (next_ < commands_.size() && !failed_ && !StopRequested()) {
        const Command &c = commands_[next_++];
        Exec(c);
        DrvProcessPending();
    }
    DrvSetIdleProc(nullptr, nullptr);
    return !failed_ && !StopRequested();
}

bool Runner::Fail(const Command &c, const std::string &what) {
    if (!failed_)
        Complain("scenario line " + std::to_string(c.line) + ": " + what);
    failed_ = true;
    return false;
}

BOOL EXPENTRY Runner::Idle(PVOID self) {
    return static_cast<Runner *>(self)->OnIdle();
}

// A modal loop has nothing to do: run the next line inside it. FALSE ends the loop as by its
// default answer (no lines left, a failed line, a signal).
BOOL Runner::OnIdle() {
    if (failed_ || StopRequested() || next_ >= commands_.size() || contexts_.empty())
        return FALSE;
    const Command &c = commands_[next_];
    Context &top = contexts_.back();
    if (c.cmd == Cmd::End) {
        if (top.kind == Context::Box)
            return Fail(c, "a message box is still held open (answer it with box ok or box help)");
        ++next_;
        top.ended = true;
        HWND dlg = DialogOf(top);
        if (dlg != NULLHANDLE) { // still open at end: closed as by Cancel, and logged so
            TheHost().log.Write(Event("end-cancel").Num("line", c.line));
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        }
        return TRUE;
    }
    ++next_;
    return Exec(c) ? TRUE : FALSE;
}

ULONG Runner::AnswerBox(PDRVMSGBOXINFO info) {
    if (failed_ || StopRequested())
        return MBID_OK;
    switch (answer_) {
    case AnswerKind::Help:
        HelpAnswered.push_back(info->hwndBox);
        return DRV_MBANSWER_HELP;
    case AnswerKind::Yes:
        return MBID_YES;
    case AnswerKind::No:
        return MBID_NO;
    case AnswerKind::Hold: {
        Context ctx{Context::Box};
        ctx.hwndBox = info->hwndBox;
        contexts_.push_back(ctx);
        return DRV_MBANSWER_HOLD;
    }
    default:
        return MBID_OK;
    }
}

void Runner::BoxClosed(PDRVMSGBOXINFO info, ULONG) {
    for (size_t i = contexts_.size(); i-- > 0;)
        if (contexts_[i].kind == Context::Box && contexts_[i].hwndBox == info->hwndBox) {
            contexts_.erase(contexts_.begin() + static_cast<long>(i));
            break;
        }
}

WidgetRec *Runner::Target(const Command &c) {
    if (c.target < 0) {
        WidgetRec *w = NewestWidget();
        if (w == nullptr)
            Fail(c, "there is no widget");
        return w;
    }
    WidgetRec *w = WidgetFromIndex(c.target);
    if (w == nullptr) {
        Fail(c, "there is no widget " + std::to_string(c.target));
        return nullptr;
    }
    if (!w->alive) {
        Fail(c, "widget " + std::to_string(c.target) + " has no window (destroyed or refused)");
        return nullptr;
    }
    return w;
}

Runner::Context *Runner::InnermostSettings() {
    for (size_t i = contexts_.size(); i-- > 0;)
        if (contexts_[i].kind == Context::Settings)
            return &contexts_[i];
    return nullptr;
}

// The open settings dialog: the top-level window owned by the bar (the host's tooltip, menu
// and help window aside).
HWND Runner::DialogOf(Context &ctx) {
    Host &h = TheHost();
    if (ctx.hwndDlg != NULLHANDLE && WinIsWindow(h.hab, ctx.hwndDlg))
        return ctx.hwndDlg;
    ctx.hwndDlg = NULLHANDLE;
    HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
    HWND hwnd;
    while ((hwnd = WinGetNextWindow(henum)) != NULLHANDLE) {
        if (hwnd != h.hwndBar && !IsHostUiWindow(hwnd) &&
            WinQueryWindow(hwnd, QW_OWNER) == h.hwndBar) {
            ctx.hwndDlg = hwnd;
            break;
        }
    }
    WinEndEnumWindows(henum);
    return ctx.hwndDlg;
}

bool Runner::ExecSettings(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    if (w->cls->pShowSettingsDlg == nullptr)
        return Fail(c,
                    "the class of widget " + std::to_string(w->index) + " has no settings dialog");
    return RunSettingsBlock(c, w, [w] { return OpenWidgetSettings(*w); });
}

// Runs the lines of a settings block (up to its end) in the modal loop of the dialog that
// `open` shows; `open` returns the dialog's result.
bool Runner::RunSettingsBlock(const Command &c, WidgetRec *w, const std::function<ULONG()> &open) {
    Context ctx{Context::Settings};
    ctx.line = c.line;
    ctx.widget = w;
    contexts_.push_back(ctx);
    size_t depth = contexts_.size();
    ULONG result = open();
    bool ended = contexts_.size() >= depth && contexts_[depth - 1].ended;
    contexts_.resize(depth - 1);
    if (failed_)
        return false;
    if (!ended) {
        if (next_ < commands_.size() && commands_[next_].cmd == Cmd::End) {
            ++next_;
        } else if (next_ < commands_.size()) {
            return Fail(commands_[next_], "the settings dialog of line " + std::to_string(c.line) +
                                              " is closed (the entry returned " +
                                              std::to_string(result) + "); only end may follow");
        }
    }
    return true;
}

bool Runner::Exec(const Command &c) {
    using Executor = bool (Runner::*)(const Command &);
#define KYMO_SCENARIO_EXECUTOR(Enum, ...) &Runner::Exec##Enum,
    static constexpr Executor Executors[] = {KYMO_SCENARIO_COMMANDS(KYMO_SCENARIO_EXECUTOR)};
#undef KYMO_SCENARIO_EXECUTOR
    return (this->*Executors[static_cast<size_t>(c.cmd)])(c);
}

// A names line was read when the scenario was parsed.
bool Runner::ExecNames(const Command &) {
    return true;
}

bool Runner::ExecAnswer(const Command &c) {
    answer_ = static_cast<AnswerKind>(c.kind);
    return true;
}

bool Runner::HeldBoxOpen() const {
    for (const Context &ctx : contexts_)
        if (ctx.kind == Context::Box)
            return true;
    return false;
}

bool Runner::ExecBox(const Command &c) {
    if (!HeldBoxOpen())
        return Fail(c, "no message box is held open");
    const bool help = c.kind == static_cast<int>(AnswerKind::Help);
    if (help)
        for (size_t i = contexts_.size(); i-- > 0;)
            if (contexts_[i].kind == Context::Box) {
                HelpAnswered.push_back(contexts_[i].hwndBox);
                break;
            }
    ULONG answer = help ? DRV_MBANSWER_HELP : MBID_OK;
    if (c.kind == static_cast<int>(AnswerKind::Yes))
        answer = MBID_YES;
    else if (c.kind == static_cast<int>(AnswerKind::No))
        answer = MBID_NO;
    if (!DrvAnswerMsgBox(answer))
        return Fail(c, "no message box is open");
    return true;
}

// Consumed by the block it ends: the settings command, or the idle procedure of its dialog.
bool Runner::ExecEnd(const Command &) {
    return true;
}

} // namespace host
