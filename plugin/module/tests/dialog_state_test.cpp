// dialog_state_test.cpp: the settings dialog of the test build when its working copy is missing
// (as after a failed allocation at initialisation): nothing is stored, and OK and Cancel still
// close it, so the bar's modal loop never holds on.
#include "support.h"

#include "settings/dialog.h"

using namespace quavlet_test;

namespace {

Loaded &Probe() {
    static Loaded probe(ProbeModuleFile());
    return probe;
}

Loaded &FullHost() {
    static Loaded host(HostFile("quavlet_testhost"));
    return host;
}

using DlgProc = MRESULT(EXPENTRY *)(HWND, ULONG, MPARAM, MPARAM);

class QuavletDialogState : public ::testing::Test {
  protected:
    void SetUp() override {
        EntryPoints ep(Probe());
        CHAR achError[HOST_ERROR_BUFFER_SIZE] = "";
        PHostWidgetClass classes = nullptr;
        ASSERT_EQ(ep.init(Anchor(), Probe().handle(), FullHost().handle(), &classes, achError), 1u)
            << achError;
        initialised_ = true;
        proc_ = Probe().Proc<DlgProc>("RwgtSettingsDlgProc");
        ASSERT_NE(proc_, nullptr);
    }
    void TearDown() override {
        if (initialised_)
            EntryPoints(Probe()).uninit();
    }
    bool initialised_ = false;
    DlgProc proc_ = nullptr;
};

TEST_F(QuavletDialogState, OkAndCancelCloseTheDialogWithoutAWorkingCopy) {
    for (USHORT id : {USHORT(DID_OK), USHORT(DID_CANCEL)}) {
        SCOPED_TRACE(id);
        HostSettingsDlgData data{};
        data.pcszSetupString = "TITLE=x;";
        HWND dlg = WinLoadDlg(HWND_DESKTOP, NULLHANDLE, proc_, Probe().handle(), 1000, &data);
        ASSERT_NE(dlg, NULLHANDLE);
        // The working copy goes missing; the dialog keeps it aside to release it at the end.
        PVOID state = data.pUser;
        ASSERT_NE(state, nullptr);
        data.pUser = nullptr;
        // Apply and Reset do nothing without it; the button then closes the dialog with its id
        // (a loop that ran out instead would end as DID_CANCEL without the command).
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(1011), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(1012), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(id == DID_OK ? DID_CANCEL : DID_OK),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        EXPECT_EQ(WinProcessDlg(dlg), id);
        data.pUser = state;
        EXPECT_TRUE(WinDestroyWindow(dlg));
        EXPECT_EQ(data.pUser, nullptr) << "the state was released with the dialog";
    }
}

} // namespace
