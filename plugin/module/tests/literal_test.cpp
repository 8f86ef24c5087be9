// literal_test.cpp: a missing-string text holds the module's path, and a path may hold '%':
// formatting such a text later (error box, cursor line) must leave every character of it as
// it is. The test build is copied into a folder whose name holds format directives.
#include "support.h"

#include <string.h>

#include <filesystem>

using namespace quavlet_test;

namespace {

using FormatNumbersFn = ULONG (*)(PSZ, ULONG, PCSZ, const LONG *, ULONG);

// The test build (string 1007 left out) under a path with directives, loaded for the process:
// the widget class it registers keeps its window procedure.
Loaded &PercentProbe() {
    static Loaded probe([] {
        std::filesystem::path dir =
            std::filesystem::path(::testing::TempDir()) / "kymo 100%d %s %n %x";
        std::filesystem::create_directories(dir);
        std::filesystem::path file = dir / "QUAVLET.DLL";
        std::filesystem::copy_file(ProbeModuleFile(), file,
                                   std::filesystem::copy_options::overwrite_existing);
        return file.string();
    }());
    return probe;
}

Loaded &FullHost() {
    static Loaded host(HostFile("quavlet_testhost"));
    return host;
}

} // namespace

TEST(QuavletMissingText, PathWithDirectivesIsNeverFilled) {
    Loaded &probe = PercentProbe();
    ASSERT_NE(probe.handle(), NULLHANDLE);
    const std::string path = probe.QueriedPath();
    ASSERT_NE(path.find("100%d %s %n %x"), std::string::npos) << path;

    EntryPoints ep(probe);
    CHAR achError[HOST_ERROR_BUFFER_SIZE] = "";
    PHostWidgetClass pClasses = nullptr;
    ASSERT_EQ(ep.init(Anchor(), probe.handle(), FullHost().handle(), &pClasses, achError), 1u)
        << achError;

    PSZ *ppszCursor = probe.Data<PSZ>("CursorPosFormat");
    PSZ *ppszScript = probe.Data<PSZ>("ScriptErrorText");
    auto format = probe.Proc<FormatNumbersFn>("RwgtFormatNumbers");
    ASSERT_NE(ppszCursor, nullptr);
    ASSERT_NE(ppszScript, nullptr);
    ASSERT_NE(format, nullptr);
    const std::string missing =
        "RwgtInitModule error: string resource 1007 not found in module " + path;
    ASSERT_NE(*ppszCursor, nullptr);
    EXPECT_EQ(std::string(*ppszCursor), missing);

    // The cursor line with the missing text: nothing of the path is taken for a "%d".
    CHAR achOut[QUAVLET_TEXTSIZE + 16];
    const LONG alCursor[3] = {3, 10, 5};
    format(achOut, sizeof achOut, *ppszCursor, alCursor, 3);
    EXPECT_EQ(std::string(achOut), missing);

    // A text that was loaded keeps its directive.
    const LONG lError = 41;
    format(achOut, sizeof achOut, *ppszScript, &lError, 1);
    EXPECT_NE(strstr(achOut, "The error code was 41."), nullptr) << achOut;
    // An equal text at another address is an ordinary format.
    std::string copy = "x%d " + missing;
    format(achOut, sizeof achOut, copy.c_str(), &lError, 1);
    EXPECT_EQ(std::string(achOut), "x41 " + missing);

    ep.uninit();
}
