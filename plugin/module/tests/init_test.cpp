// init_test.cpp: the product module through its entry points, with test hosts that offer all
// helpers or lack some: version, import failures, class record, exits, termination.
#include "support.h"

#include <string.h>

using namespace quavlet_test;

namespace {

// The product module, loaded once for the process (its hook must never outlive it).
Loaded &Module() {
    static Loaded module(ModuleFile());
    return module;
}

Loaded &Host(const char *pszName) {
    // One instance per host file, kept for the process.
    static Loaded full(HostFile("quavlet_testhost"));
    static Loaded noCenter(HostFile("quavlet_testhost_nocenter"));
    static Loaded noFont(HostFile("quavlet_testhost_nofont"));
    if (strcmp(pszName, "nocenter") == 0)
        return noCenter;
    if (strcmp(pszName, "nofont") == 0)
        return noFont;
    return full;
}

// What one call of RwgtInitModule left: result, error buffer, class-array pointer.
struct InitOutcome {
    ULONG ulResult = 0;
    std::string error;
    bool errorBufferTailUntouched = true;
    PHostWidgetClass pClasses = nullptr;
};

// A sentinel the module must leave alone when it fails.
PHostWidgetClass const ClassSentinel = reinterpret_cast<PHostWidgetClass>(0x5EA1F00DUL);

InitOutcome Init(const Loaded &module, HMODULE hmodHost, HAB hab) {
    EntryPoints ep(module);
    InitOutcome out;
    CHAR achError[HOST_ERROR_BUFFER_SIZE];
    memset(achError, 0x7E, sizeof achError);
    achError[0] = '\0';
    out.pClasses = ClassSentinel;
    out.ulResult = ep.init(hab, module.handle(), hmodHost, &out.pClasses, achError);
    size_t cch = strnlen(achError, sizeof achError);
    out.error.assign(achError, cch);
    for (size_t i = cch + 1; i < sizeof achError; i++)
        if (achError[i] != 0x7E)
            out.errorBufferTailUntouched = false;
    return out;
}

void UnInit(const Loaded &module) {
    EntryPoints ep(module);
    ep.uninit();
}

} // namespace

TEST(QuavletInit, QueryVersionWritesOnlyThroughGivenPointers) {
    EntryPoints ep(Module());
    struct Case {
        bool major, minor, revision;
    } cases[] = {{true, true, true},  {false, false, false}, {false, true, true},
                 {true, false, true}, {true, true, false},   {false, false, true}};
    for (const Case &c : cases) {
        ULONG aul[3] = {77, 77, 77};
        ep.version(c.major ? &aul[0] : nullptr, c.minor ? &aul[1] : nullptr,
                   c.revision ? &aul[2] : nullptr);
        EXPECT_EQ(aul[0], c.major ? 0u : 77u) << c.major << c.minor << c.revision;
        EXPECT_EQ(aul[1], c.minor ? 9u : 77u) << c.major << c.minor << c.revision;
        EXPECT_EQ(aul[2], c.revision ? 19u : 77u) << c.major << c.minor << c.revision;
    }
}

TEST(QuavletInit, HostLackingAHelperFailsWithItsName) {
    struct Case {
        const char *host;
        const char *error;
    } cases[] = {
        {"nocenter", "Import winhCenterWindow failed."},
        {"nofont", "Import cmnQueryDefaultFont failed."},
    };
    for (const Case &c : cases) {
        InitOutcome out = Init(Module(), Host(c.host).handle(), Anchor());
        EXPECT_EQ(out.ulResult, 0u) << c.host;
        EXPECT_EQ(out.error, c.error) << c.host;
        EXPECT_TRUE(out.errorBufferTailUntouched) << c.host;
        EXPECT_EQ(out.pClasses, ClassSentinel) << c.host;
        // Nothing after the imports happened: no exits are registered.
        EXPECT_EQ(QueryExit("KYMRINIT", Module().QueriedPath()), (ULONG)RXEXIT_NOTREG) << c.host;
        EXPECT_EQ(QueryExit("KYMRSTEM", Module().QueriedPath()), (ULONG)RXEXIT_NOTREG) << c.host;
    }
}

// Hiding the helpers from the last to the first: each time the newly hidden one is the first
// that is missing, so the report names the helpers in exactly the module's lookup order.
// The host is loaded for this test only, so that its hidden names go with it.
TEST(QuavletInit, FirstMissingHelperIsReportedInTableOrder) {
    Loaded host(HostFile("quavlet_testhost_hideable"));
    ASSERT_EQ(Init(Module(), host.handle(), Anchor()).ulResult, 1u);
    EntryPoints(Module()).uninit();
    for (int i = 24; i >= 0; i--) {
        ASSERT_TRUE(DrvHideProcName(host.handle(), HelperNames[i])) << HelperNames[i];
        InitOutcome out = Init(Module(), host.handle(), Anchor());
        EXPECT_EQ(out.ulResult, 0u) << HelperNames[i];
        EXPECT_EQ(out.error, std::string("Import ") + HelperNames[i] + " failed.");
        EXPECT_EQ(out.pClasses, ClassSentinel) << HelperNames[i];
    }
}

TEST(QuavletInit, ClassRegistrationFailureIsReported) {
    const HAB habInvalid = 0x7FFF0001; // no anchor block of this thread
    InitOutcome out = Init(Module(), Host("full").handle(), habInvalid);
    EXPECT_EQ(out.ulResult, 0u);
    EXPECT_EQ(out.error, "WinRegisterClass failed.");
    EXPECT_TRUE(out.errorBufferTailUntouched);
    EXPECT_EQ(out.pClasses, ClassSentinel);
    EXPECT_EQ(QueryExit("KYMRINIT", Module().QueriedPath()), (ULONG)RXEXIT_NOTREG);
    EXPECT_EQ(QueryExit("KYMRSTEM", Module().QueriedPath()), (ULONG)RXEXIT_NOTREG);
}

TEST(QuavletInit, NullErrorBufferAndClassPointerAreNotWritten) {
    EntryPoints ep(Module());
    EXPECT_EQ(ep.init(Anchor(), Module().handle(), Host("nocenter").handle(), nullptr, nullptr),
              0u);
    ASSERT_EQ(ep.init(Anchor(), Module().handle(), Host("full").handle(), nullptr, nullptr), 1u);
    ep.uninit();
}

TEST(QuavletInit, SuccessHandsOverTheClassRecord) {
    InitOutcome out = Init(Module(), Host("full").handle(), Anchor());
    ASSERT_EQ(out.ulResult, 1u) << out.error;
    ASSERT_NE(out.pClasses, ClassSentinel);
    ASSERT_NE(out.pClasses, nullptr);
    const HostWidgetClass &cls = out.pClasses[0];
    EXPECT_STREQ(cls.pcszPMClass, "XWPCenterRexxKymrWidget");
    EXPECT_EQ(cls.ulExtra, 0u);
    EXPECT_STREQ(cls.pcszWidgetClass, "RexxKymr");
    EXPECT_STREQ(cls.pcszClassTitle, "REXX Kymo");
    EXPECT_EQ(cls.ulClassFlags, 0x210u);
    EXPECT_NE(cls.pShowSettingsDlg, nullptr);

    // The PM class: the module's styles and one window word for the HostWidget pointer.
    CLASSINFO ci;
    memset(&ci, 0, sizeof ci);
    ASSERT_TRUE(WinQueryClassInfo(Anchor(), "XWPCenterRexxKymrWidget", &ci));
    EXPECT_EQ(ci.flClassStyle, (ULONG)(CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW));
    EXPECT_EQ(ci.cbWindowData, 4u);
    UnInit(Module());
}

TEST(QuavletInit, ExitsAreRegisteredUnderTheModulePathAndDeregistered) {
    const std::string path = Module().QueriedPath();
    ASSERT_FALSE(path.empty());
    InitOutcome out = Init(Module(), Host("full").handle(), Anchor());
    ASSERT_EQ(out.ulResult, 1u) << out.error;
    EXPECT_EQ(QueryExit("KYMRINIT", path), (ULONG)RXEXIT_OK);
    EXPECT_EQ(QueryExit("KYMRSTEM", path), (ULONG)RXEXIT_OK);
    // The interpreter found the handlers by name in the module itself.
    EXPECT_EQ(QueryExit("KYMRINIT", "/no/such/QUAVLET.DLL"), (ULONG)RXEXIT_NOTREG);

    UnInit(Module());
    EXPECT_EQ(QueryExit("KYMRINIT", path), (ULONG)RXEXIT_NOTREG);
    EXPECT_EQ(QueryExit("KYMRSTEM", path), (ULONG)RXEXIT_NOTREG);
}

TEST(QuavletInit, InitialiseAgainAfterTermination) {
    for (int round = 0; round < 3; round++) {
        InitOutcome out = Init(Module(), Host("full").handle(), Anchor());
        ASSERT_EQ(out.ulResult, 1u) << round << ": " << out.error;
        EXPECT_STREQ(out.pClasses->pcszClassTitle, "REXX Kymo") << round;
        UnInit(Module());
        EXPECT_EQ(out.pClasses->pcszClassTitle, nullptr) << round;
    }
}

TEST(QuavletInit, HelpHookDeclinesWithoutAnErrorBox) {
    InitOutcome out = Init(Module(), Host("full").handle(), Anchor());
    ASSERT_EQ(out.ulResult, 1u) << out.error;
    auto hook = Module().Proc<BOOL(EXPENTRY *)(HAB, ULONG, ULONG, ULONG, PRECTL)>("RwgtHelpHook");
    ASSERT_NE(hook, nullptr);
    TestHostReset();
    RECTL rcl = {0, 0, 10, 10};
    for (ULONG idTopic : {1000u, 1001u, 1002u, 1003u, 1004u, 1005u, 0x00010000u | 1002u}) {
        EXPECT_FALSE(hook(Anchor(), 0, idTopic, 0, &rcl)) << idTopic;
        EXPECT_FALSE(hook(Anchor(), 0, idTopic, 0, nullptr)) << idTopic;
    }
    EXPECT_EQ(TestHostLastHelp()->cCalls, 0u);
    UnInit(Module());
}
