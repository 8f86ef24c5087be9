// helpfile_test.cpp: the help library beside the product module: where the module looks for it,
// its panels 1000 to 1004 in the host's format, and what they explain.
#include "support.h"

#include <fstream>
#include <map>
#include <regex>

using namespace quavlet_test;

namespace {

// Reads the help library that lies beside the product module and checks its place and its content.
// One test derives the path with the test build's own function and opens the file there. The other
// splits the file at its ":panel" lines into a map from panel number to title and body, then looks
// for the phrases that each panel has to mention.
struct Panel {
    std::string title;
    std::string body;
};

// Header lines are counted even when malformed or repeated, because the map alone would hide a
// repeated number: its text would simply be added to the same entry.
std::map<unsigned long, Panel> ReadPanels(const std::string &path, int &cPanelLines) {
    std::map<unsigned long, Panel> panels;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    const std::regex header(R"(^:panel (\d{4}) (\S.*)$)");
    std::smatch m;
    std::string line;
    Panel *pCurrent = nullptr;
    cPanelLines = 0;
    while (std::getline(in, line)) {
        if (line.rfind(":panel", 0) == 0) {
            cPanelLines++;
            EXPECT_TRUE(std::regex_match(line, m, header)) << line;
            // The bad header was reported just above; skipping it keeps the number and title from
            // being read out of a failed match.
            if (!std::regex_match(line, m, header))
                continue;
            // The pointer stays valid while further panels are added, as std::map doesn't move its
            // elements.
            pCurrent = &panels[std::stoul(m[1])];
            pCurrent->title = m[2];
        } else if (pCurrent != nullptr) {
            pCurrent->body += line + "\n";
        } else {
            ADD_FAILURE() << "text before the first panel: " << line;
        }
    }
    return panels;
}

} // namespace

TEST(QuavletHelpFile, LibraryLiesWhereTheModuleLooksForIt) {
    using DeriveFn = BOOL (*)(PCSZ, PSZ, ULONG);
    // The function isn't among the product module's exports, so it is taken from the test build
    // and given the product's path.
    Loaded probe(ProbeModuleFile());
    DeriveFn derive = probe.Proc<DeriveFn>("RwgtDeriveHelpLibrary");
    ASSERT_NE(derive, nullptr);
    CHAR achHelp[QUAVLET_PATHSIZE];
    ASSERT_TRUE(derive(ModuleFile().c_str(), achHelp, sizeof achHelp));
    std::ifstream in(achHelp);
    EXPECT_TRUE(in.good()) << achHelp;
}

TEST(QuavletHelpFile, PanelsExplainTheWidget) {
    std::string path = ModuleFile();
    path.replace(path.size() - 3, 3, "HLP");
    int cPanelLines = 0;
    std::map<unsigned long, Panel> panels = ReadPanels(path, cPanelLines);
    // Five header lines, together with the five numbers found below, leave no room for a repeated
    // or extra panel.
    EXPECT_EQ(cPanelLines, 5) << "each panel once";
    struct Case {
        unsigned long panel;
        std::vector<std::string> mentions; // what a user needs from the panel
    } cases[] = {
        {1000,
         {"Default title", "Refresh rate", "Kymo colors", "Autoscale", "Averaging", "Baseline Mode",
          "Filled", "Scaled", "Clipped", "Resizeable", "Fixed", "Apply", "Reset", "Cancel", "500",
          "mean of its sample"}},
        {1001, {"KYMR.1",          "KYMR.2",
                "KYMR.3",          "KYMR.COLOR1",
                "KYMR.COLOR2",     "KYMR.COLOR3",
                "KYMR.BACKGROUND", "KYMR.TEXT",
                "KYMR.FOREGROUND", "KYMR.TOOLTIP",
                "KYMR.BITMAP",     "KYMR.USER",
                "99 characters",   "249 characters",
                "100 characters",  "-100 .. 100",
                "ARG(1)",          "ARG(2)",
                "ARG(3)",          "ARG(4)",
                "RRGGBB",          "/*"}},
        {1002, {"running"}},
        {1003, {"double-click script", "error number"}},
        {1004, {"stopped", "restart", "OK or Apply", "error number"}},
    };
    for (const Case &c : cases) {
        auto it = panels.find(c.panel);
        // Must be fatal: the iterator is dereferenced next.
        ASSERT_NE(it, panels.end()) << c.panel;
        EXPECT_FALSE(it->second.title.empty()) << c.panel;
        EXPECT_GT(it->second.body.size(), 200u) << c.panel;
        // The body keeps its line breaks, so a phrase such as "mean of its sample" is found only
        // if it stands unbroken on one line of the file, in the same case.
        for (const std::string &mention : c.mentions)
            EXPECT_NE(it->second.body.find(mention), std::string::npos)
                << "panel " << c.panel << " lacks " << mention;
    }
}
