// exports_test.cpp: the product module exports exactly the entry points of its module
// definition, and the definition holds the module's name and ordinals.
#include "support.h"

#include <stdio.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace quavlet_test;

namespace {

// Checks the product module's exports from two sides: the module definition file, parsed into a
// name and a map from export to ordinal, and the symbol table of the built ELF object, listed by
// an external tool. The first test holds the parsed definition against fixed values, so the later
// tests can lean on it as their reference. These compare its names with the listed symbols and
// then look them up in the loaded module. Parsing and listing report failures without stopping, so
// a caller may go on with an empty or partial result.
struct ModuleDefinition {
    std::string name;
    std::map<std::string, int> exports; // name -> ordinal
};

ModuleDefinition ReadDefinition(const std::string &path) {
    ModuleDefinition def;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    bool inExports = false;
    const std::regex library(R"(^\s*(LIBRARY|NAME)\s+(\w+))");
    const std::regex exportLine(R"(^\s*(\w+)\s+@(\d+)\s*$)");
    const std::regex section(R"(^\s*[A-Z]+)");
    std::smatch m;
    while (std::getline(in, line)) {
        // Cuts a trailing comment. Without a ';' find returns npos, and substr then keeps the
        // whole line.
        line = line.substr(0, line.find(';'));
        if (std::regex_search(line, m, library)) {
            def.name = m[2];
            inExports = false;
        } else if (line.find("EXPORTS") != std::string::npos) {
            // Tested before the section pattern, which EXPORTS would match as well and which would
            // switch the list off again.
            inExports = true;
        } else if (inExports && std::regex_match(line, m, exportLine)) {
            // An export line must be tried ahead of the section pattern too: that needs just one
            // leading capital, so "RwgtInitModule @1" would otherwise end the list.
            def.exports[m[1]] = std::stoi(m[2]);
        } else if (std::regex_search(line, m, section)) {
            inExports = false;
        }
    }
    return def;
}

// Names of the defined dynamic symbols of an ELF object, as the tool lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string &path, std::string &listing) {
    std::set<std::string> names;
    std::string command = std::string(QUAVLET_NM) + " -D --defined-only '" + path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr)
        return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        listing += line;
        std::istringstream fields(line);
        std::string address, type, name;
        // Lines with fewer than three fields are skipped. A version suffix is cut at the first
        // '@', so "name@@V" is stored as "name".
        if (fields >> address >> type >> name)
            names.insert(name.substr(0, name.find('@')));
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

} // namespace

TEST(QuavletExports, DefinitionNamesTheModuleAndItsOrdinals) {
    ModuleDefinition def = ReadDefinition(QUAVLET_DEF_FILE);
    EXPECT_EQ(def.name, "QUAVLET");
    const std::map<std::string, int> expected = {
        {"RwgtInitModule", 1}, {"RwgtUnInitModule", 2},     {"RwgtQueryVersion", 3},
        {"RwgtHelpHook", 65},  {"RwgtExtractKymrStem", 66}, {"RwgtInitializeKymrStem", 67},
    };
    EXPECT_EQ(def.exports, expected);
}

TEST(QuavletExports, ModuleExportsExactlyTheDefinedEntryPoints) {
    ModuleDefinition def = ReadDefinition(QUAVLET_DEF_FILE);
    std::set<std::string> defined;
    for (const auto &[name, ordinal] : def.exports)
        defined.insert(name);
    // Shown when the sets differ, since the raw lines also tell the symbol types.
    std::string listing;
    std::set<std::string> symbols = DefinedDynamicSymbols(ModuleFile(), listing);
    EXPECT_EQ(symbols, defined) << listing;
}

TEST(QuavletExports, EntryPointsResolveAndInternalsDoNot) {
    Loaded module(ModuleFile());
    ModuleDefinition def = ReadDefinition(QUAVLET_DEF_FILE);
    for (const auto &[name, ordinal] : def.exports)
        EXPECT_NE(module.Address(name.c_str()), nullptr) << name;
    for (const char *internal :
         {"RwgtQueryHelpLibrary", "RwgtParseSetup", "ModuleHandle", "HelpOwnerWindow",
          "HostImportTable", "RwgtWidgetWndProc", "RwgtShowSettingsDlg", "pwinhCenterWindow"})
        EXPECT_EQ(module.Address(internal), nullptr) << internal;
}
