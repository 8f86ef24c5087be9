// exitrun.cpp: running scripts with the module's exits against widget-class windows.
#include "exitrun.h"

#include <cstdio>
#include <cstring>

namespace exchange_test {

namespace {
// The test classes need no behaviour of their own: the exits look at the class name and the window
// pointer, not at messages.
MRESULT EXPENTRY PlainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
} // namespace

// The argument and script strings are passed by pointer without a copy, so they must stay alive
// until RexxStart returns.
RunResult RunScript(const std::string &script,
                    const std::vector<std::optional<std::string>> &args) {
    std::vector<RXSTRING> argv(args.size());
    for (size_t i = 0; i < args.size(); i++) {
        // A missing optional becomes a null pointer, which REXX takes as an omitted argument; an
        // empty string keeps a valid pointer with length 0.
        argv[i].strptr = args[i] ? const_cast<char *>(args[i]->data()) : NULL;
        argv[i].strlength = args[i] ? args[i]->size() : 0;
    }
    // Element 0 is the source text. Element 1 starts empty and may receive the interpreter's
    // tokenised image, which is released at the end.
    RXSTRING instore[2] = {};
    instore[0].strptr = const_cast<char *>(script.data());
    instore[0].strlength = script.size();
    RXSYSEXIT exits[3] = {{const_cast<char *>("KYMRINIT"), RXINI},
                          {const_cast<char *>("KYMRSTEM"), RXTER},
                          {NULL, RXENDLST}};
    char buffer[250] = {};
    RXSTRING result = {sizeof buffer, buffer};
    short rc16 = 0;
    RunResult run;
    // The interpreter takes only one argument for a command: four go to a subroutine call.
    bool sampling = args.size() == 1;
    run.rc = (long)RexxStart((long)argv.size(), argv.data(),
                             const_cast<char *>(sampling ? "RexxKymrTimer" : "RexxKymrDblClk"),
                             instore, const_cast<char *>("CMD"),
                             sampling ? RXCOMMAND : RXSUBROUTINE, exits, &rc16, &result);
    // Positive codes mean that the run never started. Negative ones are errors within the script
    // and are left to the caller to judge.
    if (run.rc > 0)
        ADD_FAILURE() << "RexxStart refused the run: " << run.rc;
    else if (result.strptr)
        run.result.assign(result.strptr, result.strlength);
    // A result too long for the buffer arrives in memory that the interpreter allocated; the local
    // buffer itself must not be freed.
    if (result.strptr && result.strptr != buffer)
        RexxFreeMemory(result.strptr);
    if (instore[1].strptr)
        RexxFreeMemory(instore[1].strptr);
    return run;
}

HWND CreateWidgetWindow(PCSZ pcszClass, HostWidget *pWidget, RwgtPrivate *pPrivate) {
    HWND h = WinCreateWindow(HWND_DESKTOP, pcszClass, "", 0, 0, 0, 100, 20, NULLHANDLE, HWND_TOP, 1,
                             NULL, NULL);
    *pWidget = HostWidget{};
    *pPrivate = RwgtPrivate{};
    // These are the links that FindWidget follows and checks: window to HostWidget, on to
    // RwgtPrivate, and back again.
    pWidget->hwndWidget = h;
    pWidget->pUser = pPrivate;
    pPrivate->widget = pWidget;
    WinSetWindowPtr(h, QWL_USER, pWidget);
    std::snprintf(pPrivate->windowIdText, sizeof pPrivate->windowIdText, "%08lX", (unsigned long)h);
    for (int i = 0; i < RWGT_SERIES; i++) {
        pPrivate->currentSample[i] = kPresetSample;
        pPrivate->seriesColorOverride[i] = kPresetColor;
    }
    pPrivate->backgroundColorOverride = kPresetColor;
    pPrivate->textColorOverride = kPresetColor;
    std::strcpy(pPrivate->displayText, "old text");
    std::strcpy(pPrivate->tooltipText, "old tooltip");
    std::memcpy(pPrivate->userValue, "kept", 4);
    pPrivate->userValueLength = 4;
    return h;
}

void ExitFixture::SetUpTestSuite() {
    // googletest calls this for each suite built on the fixture, while window classes and exit
    // names need registering once per process. The flag is set before the checks, so a failed
    // registration isn't repeated.
    static bool done = false;
    if (done)
        return;
    done = true;
    HAB hab = Anchor();
    ASSERT_TRUE(WinRegisterClass(hab, QUAVLET_PMCLASS, PlainWindowProc, 0, 4));
    ASSERT_TRUE(WinRegisterClass(hab, "XWPCenterRexxKymrWidgetX", PlainWindowProc, 0, 4));
    ASSERT_TRUE(WinRegisterClass(hab, "OtherClass", PlainWindowProc, 0, 4));
    RexxRegisterExitExe(const_cast<char *>("KYMRINIT"), (RexxExitHandler *)RwgtInitializeKymrStem,
                        NULL);
    RexxRegisterExitExe(const_cast<char *>("KYMRSTEM"), (RexxExitHandler *)RwgtExtractKymrStem,
                        NULL);
    // RwgtLoadScriptBitmap loads its substitute picture from this module.
    ModuleHandle = DrvQueryExecutableModule();
}

void ExitFixture::SetUp() {
    hwnd = CreateWidgetWindow(QUAVLET_PMCLASS, &widget, &priv);
    ASSERT_NE(hwnd, NULLHANDLE);
}

void ExitFixture::TearDown() {
    // The picture belongs to the record, and nothing else in the fixture releases it.
    if (priv.backgroundBitmap)
        GpiDeleteBitmap(priv.backgroundBitmap);
    WinDestroyWindow(hwnd);
}

} // namespace exchange_test
