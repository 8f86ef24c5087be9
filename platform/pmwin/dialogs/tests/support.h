// support.h: what the dialog tests share: a fixture with an anchor block and a queue, a
// dialog procedure that records every message it gets, an idle driver that runs steps inside
// modal loops, input helpers, pels of the screen and the dialog units of a font.
#pragma once

#include <os2.h>
#include <pmdriver.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dlgtest {

struct Msg {
    HWND hwnd;
    ULONG msg;
    uintptr_t mp1;
    uintptr_t mp2;
};
// Every message the recording procedure got, in order.
std::vector<Msg> &Received();
// The recorded messages of these kinds only.
std::vector<Msg> Only(std::initializer_list<ULONG> msgs);
std::string Describe(const std::vector<Msg> &msgs);

// What the recording procedure does after recording: the handler's answer when it gives one,
// otherwise WinDefDlgProc.
using Handler = std::function<std::optional<MRESULT>(HWND, ULONG, MPARAM, MPARAM)>;
void OnMessage(Handler h);
MRESULT EXPENTRY RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Dialog id of dialog_tests.rc with the recording procedure.
    HWND Load(ULONG id, PVOID param = nullptr, HWND owner = NULLHANDLE);
    static HWND Item(HWND dlg, ULONG id) { return WinWindowFromID(dlg, id); }
    // Steps that the idle driver runs one at a time inside modal loops; once they are used up
    // it has nothing more to give.
    void Steps(std::vector<std::function<void()>> steps);
    void ClearSteps(); // drops the steps left and counts idle calls from 0 again
    int IdleCalls() const;
    HAB hab_ = NULLHANDLE;
    HMQ hmq_ = NULLHANDLE;
};

// A window of a plain class (WinDefWindowProc), for owners and bystanders.
HWND PlainWindow(HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE);

// Input, dispatched at once.
POINTL CenterOf(HWND hwnd); // desktop coordinates
void Click(HWND hwnd);
void ClickAt(HWND hwnd, LONG x, LONG y); // window coordinates
void Key(USHORT vk, USHORT ch = 0, ULONG fs = 0);
void Type(const std::string &text);

// Pel of the screen at desktop coordinates, everything painted first.
ULONG PelAt(LONG x, LONG y);
// Pels of the screen inside a window's rectangle (r in window coordinates) equal to rgb.
int CountPels(HWND hwnd, RECTL r, ULONG rgb);

// Average character width and character height of a font (null: the default font).
struct Units {
    LONG cw = 0, ch = 0;
    LONG X(LONG du) const { return du * cw / 4; }
    LONG Y(LONG du) const { return du * ch / 8; }
};
Units UnitsOf(const char *font);

std::string TextOf(HWND hwnd);

} // namespace dlgtest
