// runner.h: runs a parsed scenario against the bar, also inside nested modal loops (message
// boxes held open, the settings dialog) through the platform's idle procedure.
#pragma once

#include "hoststate.h"
#include "scenario.h"

#include <pmdriver.h>

#include <functional>
#include <string>
#include <vector>

namespace host {

class Runner {
  public:
    explicit Runner(std::vector<Command> commands);
    ~Runner();
    // Runs every command; false when one failed (the message names its line and is on
    // standard error) or a signal stopped the run.
    bool Run();
    bool Failed() const { return failed_; }

    // How the platform's message boxes are answered while the runner is active.
    ULONG AnswerBox(PDRVMSGBOXINFO info);
    void BoxClosed(PDRVMSGBOXINFO info, ULONG answer);

  private:
    struct Context {
        enum Kind { Box, Settings } kind;
        HWND hwndBox = NULLHANDLE;   // Box: the box held open
        bool help = false;           // Box: answered with Help
        int line = 0;                // Settings: the settings line
        WidgetRec *widget = nullptr; // Settings: whose dialog (null: the bar's own)
        HWND hwndDlg = NULLHANDLE;   // Settings: the dialog once found
        bool ended = false;          // Settings: its end line has run
    };

    static BOOL EXPENTRY Idle(PVOID self);
    BOOL OnIdle();
    // Runs one command through its row's executor.
    bool Exec(const Command &c);
    bool Fail(const Command &c, const std::string &what);
    WidgetRec *Target(const Command &c);
    Context *InnermostSettings();
    HWND DialogOf(Context &ctx);
    // The open settings dialog of the innermost block, or NULLHANDLE after a failure.
    HWND OpenDialog(const Command &c);
    // The dialog's control c.num[0], or NULLHANDLE after a failure.
    HWND DialogControl(const Command &c);
    bool RunSettingsBlock(const Command &c, WidgetRec *w, const std::function<ULONG()> &open);
    bool WriteSnapshot(const Command &c, HWND hwnd);
    bool HeldBoxOpen() const;

    // One executor a command, Runner::ExecEnum for the row of Cmd::Enum: message boxes and
    // settings blocks in runner.cpp, the bar's and the widgets' commands in
    // runner_commands.cpp, input in runner_input.cpp, the dialog's in runner_dialog.cpp.
#define KYMO_SCENARIO_EXECUTOR(Enum, ...) bool Exec##Enum(const Command &c);
    KYMO_SCENARIO_COMMANDS(KYMO_SCENARIO_EXECUTOR)
#undef KYMO_SCENARIO_EXECUTOR

    std::vector<Command> commands_;
    size_t next_ = 0;
    bool failed_ = false;
    AnswerKind answer_ = AnswerKind::Ok;
    const HostWidgetClass *class_ = nullptr;
    std::vector<Context> contexts_;
};

// Moves the virtual clock forward from one due timer to the next, stopping early when a signal
// asks the bar to end.
void AdvanceClock(unsigned long ms);
// Runs the virtual clock in step with the wall clock: for ms milliseconds of wall-clock time,
// or until a signal ends the bar when ms is 0. Sleeps while no timer is due.
void AdvanceClockInRealTime(unsigned long ms);

// Posts the key `key NAME` names (WM_CHAR to the focus window), a key name or one character,
// with the modifiers KC_SHIFT, KC_CTRL, KC_ALT in mods; false for an unknown name.
bool PostKeyByName(const std::string &name, uint32_t mods);

// The event-reporting procedures of the platform (message boxes, beeps); `runner` (may be
// null) answers the boxes, otherwise every box is answered OK.
void InstallDriverProcs(Runner *runner);

} // namespace host
