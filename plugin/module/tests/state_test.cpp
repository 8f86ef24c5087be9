// state_test.cpp: the module-wide state that initialisation and termination leave, seen in the
// test build of the module (every symbol visible, string 1007 left out of its resources).
#include "support.h"

#include <string.h>

using namespace quavlet_test;

namespace {

// Loaded on the first call and kept until the process ends, so every test here works on the same
// copy of the module. What a test changes in the module's globals is still there for the next one
// unless termination or the test itself undoes it.
Loaded &Probe() {
    static Loaded probe(ProbeModuleFile());
    return probe;
}

Loaded &FullHost() {
    static Loaded host(HostFile("quavlet_testhost"));
    return host;
}

// Init against this host fails at winhCenterWindow. It is a separate shared object, so its helpers
// have addresses different from those of the full host.
Loaded &NoCenterHost() {
    static Loaded host(HostFile("quavlet_testhost_nocenter"));
    return host;
}

// The symbol is the module's pointer variable, not the text, so one dereference gives the text as
// it stands now. An unknown symbol also returns null, but records a failure first, so it can't
// pass for a text that was freed.
PSZ Text(const char *pszGlobal) {
    PSZ *ppsz = Probe().Data<PSZ>(pszGlobal);
    EXPECT_NE(ppsz, nullptr) << pszGlobal;
    return ppsz != nullptr ? *ppsz : nullptr;
}

// A std::string must not be built from a null pointer. The placeholder turns a missing text into a
// readable mismatch instead of a crash.
std::string Str(PCSZ psz) {
    return psz != nullptr ? psz : "(null)";
}

// Initialises the test build with the full host for one test, and terminates it afterwards.
class QuavletState : public ::testing::Test {
  protected:
    void SetUp() override {
        EntryPoints ep(Probe());
        CHAR achError[HOST_ERROR_BUFFER_SIZE] = "";
        classes_ = nullptr;
        // A failure here returns from SetUp before initialised_ is set. The test body is then
        // skipped, but TearDown still runs and must not terminate a module that was not
        // initialised.
        ASSERT_EQ(ep.init(Anchor(), Probe().handle(), FullHost().handle(), &classes_, achError), 1u)
            << achError;
        initialised_ = true;
    }
    // A test that calls uninit itself has to clear initialised_, or the module would be terminated
    // a second time here.
    void TearDown() override {
        if (initialised_)
            EntryPoints(Probe()).uninit();
    }
    PHostWidgetClass classes_ = nullptr;
    bool initialised_ = false;
};

} // namespace

TEST_F(QuavletState, TextsOfTheStringTableAreLoaded) {
    struct Case {
        const char *global;
        std::string text;
    } cases[] = {
        {"ClassTitleText", "REXX Kymo"},
        {"DblClkErrorText",
         "An interpreter error occured while executing the double click script.  The error code "
         "was %d.  You can find more information on this error in the REXX Information online "
         "guide."},
        {"ScriptErrorText",
         "An interpreter error occured while executing the script.  The error code was %d.  You "
         "can find more information on this error in the REXX Information online guide.  The "
         "gauge is stopped.  To restart it, you must fix the script."},
        {"AlreadyRunningText",
         "An instance of this script is already running.  Please wait for its completion before "
         "running it again."},
        // This build lacks string 1007: its text names the id and the module's path.
        {"CursorPosFormat",
         "RwgtInitModule error: string resource 1007 not found in module " + Probe().QueriedPath()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str(Text(c.global)), c.text) << c.global;
    // This compares addresses, not characters: the class record shares the pointer of the global
    // text. Freeing the text therefore means clearing both, which the termination test checks.
    EXPECT_EQ(classes_->pcszClassTitle, Text("ClassTitleText"));
}

TEST_F(QuavletState, ModuleValuesAndExitList) {
    EXPECT_EQ(*Probe().Data<HMODULE>("ModuleHandle"), Probe().handle());
    EXPECT_EQ(*Probe().Data<HAB>("ModuleAnchor"), Anchor());
    EXPECT_EQ(Str(Probe().Data<CHAR>("ModulePath")), Probe().QueriedPath());
    // Two empty strings would satisfy the comparison above, so the path must also be shown to hold
    // something.
    EXPECT_FALSE(Probe().QueriedPath().empty());

    const RXSYSEXIT *pList = Probe().Data<RXSYSEXIT>("ScriptExitList");
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(Str(pList[0].sysexit_name), "KYMRINIT");
    EXPECT_EQ(pList[0].sysexit_code, RXINI);
    EXPECT_EQ(Str(pList[1].sysexit_name), "KYMRSTEM");
    EXPECT_EQ(pList[1].sysexit_code, RXTER);
    // The list has no count. It ends at the entry that pairs a null name with RXENDLST, so a new
    // exit belongs before that entry.
    EXPECT_EQ(pList[2].sysexit_name, nullptr);
    EXPECT_EQ(pList[2].sysexit_code, RXENDLST);

    // The exits of this build are registered under its own path, beside the product's.
    EXPECT_EQ(QueryExit("KYMRINIT", Probe().QueriedPath()), (ULONG)RXEXIT_OK);
    EXPECT_EQ(QueryExit("KYMRSTEM", Probe().QueriedPath()), (ULONG)RXEXIT_OK);
}

TEST_F(QuavletState, EveryHelperPointsIntoTheHost) {
    const HostImportEntry *pTable = Probe().Data<HostImportEntry>("HostImportTable");
    ASSERT_NE(pTable, nullptr);
    // HelperNames has 25 elements and is indexed by the same counter, so HOST_IMPORT_COUNT must
    // not exceed 25, and both lists must keep the same order.
    for (int i = 0; i < HOST_IMPORT_COUNT; i++) {
        EXPECT_STREQ(pTable[i].pcszFunctionName, HelperNames[i]) << i;
        PFN pfn = nullptr;
        // Copying the bytes reads the stored pointer whatever function type the variable was
        // declared with.
        memcpy(&pfn, pTable[i].ppFuncAddress, sizeof pfn);
        EXPECT_EQ(reinterpret_cast<void *>(pfn), FullHost().Address(HelperNames[i]))
            << HelperNames[i];
        // The table entry is the module's own pointer of that name.
        std::string pointer = std::string("p") + HelperNames[i];
        // Here the address of the variable is compared, not its content. For winhCenterWindow the
        // slot must be the exported variable pwinhCenterWindow, so an entry wired to another
        // helper's variable is caught even if its name is right.
        EXPECT_EQ(reinterpret_cast<void *>(pTable[i].ppFuncAddress),
                  Probe().Address(pointer.c_str()))
            << pointer;
    }
}

TEST_F(QuavletState, TerminationFreesTheTexts) {
    EntryPoints(Probe()).uninit();
    initialised_ = false;
    for (const char *global : {"ClassTitleText", "DblClkErrorText", "ScriptErrorText",
                               "AlreadyRunningText", "CursorPosFormat"})
        EXPECT_EQ(Text(global), nullptr) << global;
    // The record is read after termination, which works because Probe() keeps the module loaded. A
    // title left in place would point at freed text.
    EXPECT_EQ(classes_->pcszClassTitle, nullptr);
    EXPECT_EQ(QueryExit("KYMRINIT", Probe().QueriedPath()), (ULONG)RXEXIT_NOTREG);
}

// A failed import leaves the helpers before the missing one resolved and the rest null, and
// nothing after the imports done.
TEST_F(QuavletState, FailedImportStopsBeforeTheClass) {
    EntryPoints ep(Probe());
    // SetUp has already initialised the module with the full host, so that has to be undone before
    // a failing init can be observed from a terminated state.
    ep.uninit();
    initialised_ = false;
    CHAR achError[HOST_ERROR_BUFFER_SIZE] = "";
    PHostWidgetClass pClasses = nullptr;
    ASSERT_EQ(ep.init(Anchor(), Probe().handle(), NoCenterHost().handle(), &pClasses, achError),
              0u);
    EXPECT_STREQ(achError, "Import winhCenterWindow failed.");
    // The pointer started as null, so this shows that the failed call handed out no class record.
    EXPECT_EQ(pClasses, nullptr);
    const HostImportEntry *pTable = Probe().Data<HostImportEntry>("HostImportTable");
    ASSERT_NE(pTable, nullptr);
    // Where the missing helper stands in the table: helpers on both sides of it.
    int missing = -1;
    for (int i = 0; i < HOST_IMPORT_COUNT && missing < 0; i++)
        if (strcmp(pTable[i].pcszFunctionName, "winhCenterWindow") == 0)
            missing = i;
    // With a helper required on each side of the missing one, both branches of the loop below run
    // at least once.
    ASSERT_GT(missing, 0);
    ASSERT_LT(missing, HOST_IMPORT_COUNT - 1);
    for (int i = 0; i < HOST_IMPORT_COUNT; i++) {
        PFN pfn = nullptr;
        memcpy(&pfn, pTable[i].ppFuncAddress, sizeof pfn);
        if (i < missing) {
            // The address must come from this host. A pointer left over from SetUp's full host
            // would differ and fail.
            EXPECT_EQ(reinterpret_cast<void *>(pfn), NoCenterHost().Address(HelperNames[i]))
                << HelperNames[i];
        } else {
            // SetUp had filled all of these, so null also shows that no pointer of the earlier
            // host survived.
            EXPECT_EQ(pfn, nullptr) << HelperNames[i];
        }
    }
    EXPECT_EQ(Text("ClassTitleText"), nullptr);
    EXPECT_EQ(QueryExit("KYMRINIT", Probe().QueriedPath()), (ULONG)RXEXIT_NOTREG);
}

// A failed class registration leaves every helper resolved and nothing registered.
TEST_F(QuavletState, FailedClassRegistrationKeepsTheHelpers) {
    EntryPoints ep(Probe());
    ep.uninit();
    initialised_ = false;
    CHAR achError[HOST_ERROR_BUFFER_SIZE] = "";
    PHostWidgetClass pClasses = nullptr;
    // Only the anchor differs in kind from the successful call in SetUp. With the full host the
    // imports go through, and registering the class is the step that fails.
    ASSERT_EQ(ep.init(0x7FFF0001, Probe().handle(), FullHost().handle(), &pClasses, achError), 0u);
    EXPECT_STREQ(achError, "WinRegisterClass failed.");
    EXPECT_EQ(pClasses, nullptr);
    const HostImportEntry *pTable = Probe().Data<HostImportEntry>("HostImportTable");
    ASSERT_NE(pTable, nullptr);
    for (int i = 0; i < HOST_IMPORT_COUNT; i++) {
        PFN pfn = nullptr;
        memcpy(&pfn, pTable[i].ppFuncAddress, sizeof pfn);
        // The imports are not rolled back when a later step fails, so the pointers still lead into
        // the host.
        EXPECT_EQ(reinterpret_cast<void *>(pfn), FullHost().Address(HelperNames[i]))
            << HelperNames[i];
    }
    EXPECT_EQ(Text("ClassTitleText"), nullptr);
    // A string that is missing from the resources would leave an error text here, not null. Null
    // therefore means that loading the texts was never reached.
    EXPECT_EQ(Text("CursorPosFormat"), nullptr);
    EXPECT_EQ(QueryExit("KYMRINIT", Probe().QueriedPath()), (ULONG)RXEXIT_NOTREG);
}

TEST_F(QuavletState, HelpLibraryIsDerivedOnceFromTheModulePath) {
    auto query = Probe().Proc<PSZ (*)(VOID)>("RwgtQueryHelpLibrary");
    ASSERT_NE(query, nullptr);
    PSZ pszFirst = query();
    std::string expected = Probe().QueriedPath();
    // The sizes are unsigned: for a path shorter than three characters, size() - 3 would wrap
    // round and replace would throw.
    ASSERT_GE(expected.size(), 4u);
    // Only the last three characters change. For "X.DLL", of length 5, the replacement starts at
    // index 2 and gives "X.HLP".
    expected.replace(expected.size() - 3, 3, "HLP");
    EXPECT_EQ(Str(pszFirst), expected);
    EXPECT_EQ(pszFirst, Probe().Data<CHAR>("HelpLibraryPath"));
    // A second call hands back the same buffer as it is, without asking for the path again.
    strcpy(pszFirst + strlen(pszFirst) - 3, "XYZ");
    EXPECT_EQ(query(), pszFirst);
    // The altered ending survives, so the call did not derive the path again.
    EXPECT_EQ(Str(query()).substr(expected.size() - 3), "XYZ");
    // The buffer belongs to the module, which stays loaded, so later tests could otherwise see the
    // altered name.
    strcpy(pszFirst + strlen(pszFirst) - 3, "HLP");
}

namespace {

MRESULT EXPENTRY OwnerWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A window standing for a widget whose message box is on screen.
struct OwnerWindow {
    OwnerWindow() {
        WinRegisterClass(Anchor(), "QuavletTestOwner", OwnerWndProc, 0, 4);
        hwnd = WinCreateWindow(HWND_DESKTOP, "QuavletTestOwner", "", 0, 0, 0, 20, 10, NULLHANDLE,
                               HWND_TOP, 77, nullptr, nullptr);
        // The ASSERT macros return from the function and can't be used in a constructor, so a
        // failed creation is only recorded and the destructor has to cope with a null handle.
        EXPECT_NE(hwnd, NULLHANDLE);
    }
    ~OwnerWindow() {
        // A test may destroy the window early while hwnd keeps its old value. The check avoids
        // destroying it twice.
        if (hwnd != NULLHANDLE && WinIsWindow(Anchor(), hwnd))
            WinDestroyWindow(hwnd);
    }
    HWND hwnd = NULLHANDLE;
};

using HelpHookFn = BOOL(EXPENTRY *)(HAB, ULONG, ULONG, ULONG, PRECTL);

} // namespace

TEST_F(QuavletState, HelpHookShowsThePanelsOfTheErrorBoxes) {
    HelpHookFn hook = Probe().Proc<HelpHookFn>("RwgtHelpHook");
    HWND *phwndHelpOwner = Probe().Data<HWND>("HelpOwnerWindow");
    ASSERT_NE(hook, nullptr);
    ASSERT_NE(phwndHelpOwner, nullptr);
    auto query = Probe().Proc<PSZ (*)(VOID)>("RwgtQueryHelpLibrary");
    const std::string helpLibrary = Str(query());

    HostGlobals globals;
    memset(&globals, 0, sizeof globals);
    HostWidget widget;
    memset(&widget, 0, sizeof widget);
    widget.pGlobals = &globals;
    // Declared after the widget and so destroyed before it: the window never holds a pointer to a
    // widget that is gone.
    OwnerWindow owner;
    OwnerWindow bare; // a window without a HostWidget in its first window word
    OwnerWindow gone;
    HWND hwndGone = gone.hwnd;
    WinDestroyWindow(gone.hwnd);
    ASSERT_TRUE(WinSetWindowPtr(owner.hwnd, QWL_USER, &widget));

    struct Case {
        const char *what;
        HWND hwndOwner;
        // Only the low 16 bits select the panel: 0x00050000 | 1004 is 0x000503EC, whose low word
        // 0x03EC is 1004.
        ULONG idTopic;
        // Kept apart from the panel because the two can differ: for a live owner without a
        // HostWidget the hook returns TRUE yet shows nothing.
        BOOL fResult;
        ULONG ulPanelShown; // 0: none
    } cases[] = {
        {"no box", NULLHANDLE, 1002, FALSE, 0},
        {"no box", NULLHANDLE, 1003, FALSE, 0},
        {"no box", NULLHANDLE, 1004, FALSE, 0},
        {"already running", owner.hwnd, 1002, TRUE, 1002},
        {"double-click error", owner.hwnd, 1003, TRUE, 1003},
        {"sampling error", owner.hwnd, 1004, TRUE, 1004},
        {"high word ignored", owner.hwnd, 0x00050000u | 1004, TRUE, 1004},
        {"widget help topic", owner.hwnd, 1001, FALSE, 0},
        {"settings topic", owner.hwnd, 1000, FALSE, 0},
        {"next id", owner.hwnd, 1005, FALSE, 0},
        {"no HostWidget", bare.hwnd, 1004, TRUE, 0},
        {"destroyed owner", hwndGone, 1003, FALSE, 0},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so the expected count is 0 or 1 and does not add up over the
        // table.
        TestHostReset();
        *phwndHelpOwner = c.hwndOwner;
        RECTL rcl = {1, 2, 3, 4};
        // The other arguments are the same in all cases, so the result can vary only with the
        // owner and the topic.
        EXPECT_EQ(hook(Anchor(), 0x1234, c.idTopic, 0x5678, &rcl), c.fResult) << c.what;
        const TestHostHelpCall *pCall = TestHostLastHelp();
        if (c.ulPanelShown == 0) {
            EXPECT_EQ(pCall->cCalls, 0u) << c.what;
        } else {
            EXPECT_EQ(pCall->cCalls, 1u) << c.what;
            EXPECT_EQ(pCall->pGlobals, &globals) << c.what;
            EXPECT_EQ(std::string(pCall->szHelpLibrary), helpLibrary) << c.what;
            EXPECT_EQ(pCall->ulPanel, c.ulPanelShown) << c.what;
        }
    }
    *phwndHelpOwner = NULLHANDLE;
}

namespace {

ULONG EXPENTRY PressHelp(PVOID, PDRVMSGBOXINFO) {
    return DRV_MBANSWER_HELP;
}

} // namespace

// The installed hook answers the Help button of a real message box of the widget.
TEST_F(QuavletState, HelpButtonOfAMessageBoxReachesTheHook) {
    HWND *phwndHelpOwner = Probe().Data<HWND>("HelpOwnerWindow");
    ASSERT_NE(phwndHelpOwner, nullptr);
    HostGlobals globals;
    memset(&globals, 0, sizeof globals);
    HostWidget widget;
    memset(&widget, 0, sizeof widget);
    widget.pGlobals = &globals;
    OwnerWindow owner;
    ASSERT_TRUE(WinSetWindowPtr(owner.hwnd, QWL_USER, &widget));

    TestHostReset();
    *phwndHelpOwner = owner.hwnd;
    // WinMessageBox does not return until the box is answered, so the answering procedure must be
    // in place beforehand. It is removed straight afterwards so that it does not answer boxes of
    // other tests.
    DrvSetMsgBoxProc(PressHelp, nullptr);
    // The box's id, 1004, is what the hook receives as its topic, hence the panel expected below.
    WinMessageBox(HWND_DESKTOP, owner.hwnd, "text", "title", 1004, 0x6030);
    DrvSetMsgBoxProc(nullptr, nullptr);
    *phwndHelpOwner = NULLHANDLE;
    EXPECT_EQ(TestHostLastHelp()->cCalls, 1u);
    EXPECT_EQ(TestHostLastHelp()->ulPanel, 1004u);
    EXPECT_EQ(TestHostLastHelp()->pGlobals, &globals);
}

// Termination releases the hook: the Help button of a box no longer reaches the module.
TEST_F(QuavletState, TerminationReleasesTheHelpHook) {
    HWND *phwndHelpOwner = Probe().Data<HWND>("HelpOwnerWindow");
    ASSERT_NE(phwndHelpOwner, nullptr);
    HostGlobals globals;
    memset(&globals, 0, sizeof globals);
    HostWidget widget;
    memset(&widget, 0, sizeof widget);
    widget.pGlobals = &globals;
    OwnerWindow owner;
    ASSERT_TRUE(WinSetWindowPtr(owner.hwnd, QWL_USER, &widget));

    // The owner is set only after termination, and to a valid widget. A hook still installed would
    // find all it needs and be counted, so zero calls can't be put down to a missing owner.
    EntryPoints(Probe()).uninit();
    initialised_ = false;
    TestHostReset();
    *phwndHelpOwner = owner.hwnd;
    DrvSetMsgBoxProc(PressHelp, nullptr);
    WinMessageBox(HWND_DESKTOP, owner.hwnd, "text", "title", 1004, 0x6030);
    DrvSetMsgBoxProc(nullptr, nullptr);
    *phwndHelpOwner = NULLHANDLE;
    // The same box gives one call in the test above, where the module is still initialised.
    EXPECT_EQ(TestHostLastHelp()->cCalls, 0u);
}
