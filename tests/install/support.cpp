// support.cpp: scratch folders, file checks, and the check that an installed (and moved) tree
// runs the example bar.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace installtest {

namespace fs = std::filesystem;

// Proves that an installed tree works on its own, first statically and then by running it.
// CheckInstalledTreeRuns asks ldd where the private libraries come from, then starts kymobar
// several times and judges it by what it leaves in the scratch folder: a list of mapped files, a
// log, a bar file and pictures. CheckInstalledFileList starts no program and looks at names only,
// in the form ListTree returns them. Results are reported as gtest failures, not return values,
// and a failed ASSERT_ leaves just the function it stands in, so a caller goes on after a helper
// has given up.
ScratchDir::ScratchDir(const std::string &name) : TempDir(KYMO_TEST_SCRATCH, name) {
    // A constructor has no result to return and ADD_FAILURE does not stop the test, so the object
    // still exists afterwards, with an empty path.
    if (path().empty())
        ADD_FAILURE() << "cannot make a scratch folder " << name << " in " << KYMO_TEST_SCRATCH;
}

// stat follows symbolic links: a link to a regular file counts as a file, while a dangling link or
// a missing path gives false.
bool IsFile(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDir(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders are walked but not listed themselves, so an empty folder leaves no trace in the result.
std::vector<std::string> ListTree(const std::string &root) {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a root that cannot be opened gives an empty list instead of an
    // exception, and an error on the way ends the walk with the files found so far.
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it);
         it.increment(ec)) {
        if (ec)
            break;
        // is_symlink looks at the entry itself, so links that dangle or point to a folder are
        // listed too. The relative path is worked out from the text alone, which keeps a link
        // under its own name rather than its target's.
        if (it->is_symlink() || it->is_regular_file())
            files.push_back(it->path().lexically_relative(root).string());
    }
    // The order of a directory walk is unspecified; sorting makes the list the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

using kymotest::Hex;
using kymotest::Picture;
using kymotest::ReadPng;

// Every file name ldd reports for `binary`, and the libraries it cannot find.
void CheckResolvesInside(const std::string &binary, const std::string &root,
                         const std::vector<std::string> &privateLibs) {
    Result r = RunProgram({"ldd", binary});
    ASSERT_EQ(r.status, 0) << "ldd " << binary << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("not found"), std::string::npos) << binary << ":\n" << r.out;
    // Each library must be named by ldd as well as found inside root, so a binary that no longer
    // depends on one of them fails here too.
    for (const std::string &lib : privateLibs) {
        // "\tlibpmwin.so.0 => /moved/lib/kymo/libpmwin.so.0 (0x...)"
        size_t at = r.out.find(lib + " => ");
        // Fatal because the cutting below counts from this position.
        ASSERT_NE(at, std::string::npos) << binary << " does not use " << lib << ":\n" << r.out;
        // Skips the name and the four characters of " => ", then cuts at the next space: the
        // sample line above leaves /moved/lib/kymo/libpmwin.so.0.
        std::string resolved = r.out.substr(at + lib.size() + 4);
        resolved = resolved.substr(0, resolved.find(' '));
        // Both sides are made canonical before the prefix test, since the loader may report a path
        // with ".." or through a link that names the same place.
        EXPECT_EQ(
            fs::weakly_canonical(resolved).string().rfind(fs::weakly_canonical(root).string(), 0),
            0u)
            << binary << " takes " << lib << " from " << resolved << ", not from " << root;
    }
}

} // namespace

// kymobar runs a script that loads RexxUtil by its module name and writes down every mapped
// file named libreg*: exactly the tree's own interpreter and RexxUtil, none of the system's.
static void CheckLoadsItsOwnInterpreter(const std::string &bin, const std::string &libs,
                                        const std::string &scratch,
                                        const std::vector<std::string> &env) {
    const std::string out = scratch + "/maps.txt", script = scratch + "/maps.rexx";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before kymobar reads it. In the script, word 6 of a maps line is the file's path; an
    // anonymous mapping has none and fails the 'libreg' comparison. Reading past the end takes the
    // stream out of READY and ends the loop, and the last lineout, given no text, closes the
    // output file.
    std::ofstream(script) << "call RxFuncAdd 'SysLoadFuncs', 'regutil', 'SysLoadFuncs'\n"
                             "call SysLoadFuncs\n"
                             "call lineout '"
                          << out
                          << "', 'loaded' SysTempFileName('k?x?')\n"
                             "maps = '/proc/self/maps'\n"
                             "do forever\n"
                             "    l = linein(maps)\n"
                             "    if stream(maps, 'S') \\= 'READY' then leave\n"
                             "    f = word(l, 6)\n"
                             "    if left(substr(f, lastpos('/', f) + 1), 6) = 'libreg' then"
                             " call lineout '"
                          << out
                          << "', f\n"
                             "end\n"
                             "call lineout '"
                          << out << "'\n";
    std::vector<std::string> argv = {bin, "--headless", "--duration", "500", script};
    Result run = RunProgram(argv, env, scratch);
    ASSERT_EQ(run.status, 0) << Describe(argv) << "\n" << run.err;
    std::istringstream lines(ReadFile(out));
    std::string line;
    // The first line is not a mapped file but the proof that a RexxUtil function ran:
    // SysTempFileName fills in the template 'k?x?', so its result starts with k. It must be read
    // off before the paths.
    ASSERT_TRUE(std::getline(lines, line)) << "the script wrote nothing:\n" << run.err;
    EXPECT_EQ(line.rfind("loaded k", 0), 0u) << line;
    // A library is mapped in several segments and so appears on several lines; the set reduces
    // them to one entry.
    std::set<std::string> mapped;
    while (std::getline(lines, line))
        mapped.insert(fs::weakly_canonical(line).string());
    const std::string dir = fs::weakly_canonical(libs).string();
    // Equality catches both a missing library and an extra copy from elsewhere. The mapped paths
    // have their links resolved, so the two names expected here must be real files in the tree,
    // not links.
    EXPECT_EQ(mapped, (std::set<std::string>{dir + "/libregina.so.3", dir + "/libregutil.so"}));
}

// The scratch folder must exist and be writable, and should hold no config/kymo/kymo.bar yet: with
// one there, the run without --bar would not show that the file gets made.
void CheckInstalledTreeRuns(const std::string &root, const std::string &scratch) {
    const std::string bin = root + "/" KYMO_INSTALL_BINDIR "/kymobar";
    const std::string libs = root + "/" KYMO_INSTALL_LIBDIR;
    const std::string plugins = root + "/" KYMO_INSTALL_PLUGINDIR;
    ASSERT_TRUE(IsFile(bin)) << bin;

    // The private libraries come from the tree itself, wherever it is.
    const std::vector<std::string> platform = {"libdoscalls.so." KYMO_SOVERSION,
                                               "libpmgpi.so." KYMO_SOVERSION,
                                               "libpmwin.so." KYMO_SOVERSION};
    // kymobar and the module must use all four libraries; the two libraries checked after them are
    // held only to the ones they need themselves.
    std::vector<std::string> withInterpreter = platform;
    withInterpreter.push_back("libregina.so.3");
    CheckResolvesInside(bin, root, withInterpreter);
    CheckResolvesInside(plugins + "/QUAVLET.DLL", root, withInterpreter);
    CheckResolvesInside(libs + "/libpmwin.so." KYMO_SOVERSION, root,
                        {"libdoscalls.so." KYMO_SOVERSION, "libpmgpi.so." KYMO_SOVERSION});
    CheckResolvesInside(libs + "/libregutil.so", root, {"libregina.so.3"});

    // Sanitizer builds report leaks of the interpreter that the suite's other runs suppress too.
    const std::vector<std::string> env = {"LSAN_OPTIONS=suppressions=" KYMO_LSAN_SUPPRESSIONS,
                                          "HOME=" + scratch,
                                          "XDG_CONFIG_HOME=" + scratch + "/config"};
    Result version = RunProgram({bin, "--version"}, env);
    EXPECT_EQ(version.status, 0) << version.err;
    // The newline belongs to the prefix, so a longer version that merely starts with this one does
    // not match.
    EXPECT_EQ(version.out.rfind("kymobar (Kymo) " KYMO_VERSION "\n", 0), 0u) << version.out;

    CheckLoadsItsOwnInterpreter(bin, libs, scratch, env);

    // The example bar, on a copy (the bar keeps every change in its file).
    const std::string example = root + "/" KYMO_INSTALL_DATADIR "/desktop.bar";
    ASSERT_TRUE(IsFile(example)) << example;
    const std::string bar = scratch + "/my.bar", png = scratch + "/bar.png",
                      log = scratch + "/bar.log";
    fs::copy_file(example, bar, fs::copy_options::overwrite_existing);
    std::vector<std::string> argv = {bin,    "--headless", "--bar", bar,     "--duration",
                                     "4000", "--snapshot", png,     "--log", log};
    Result run = RunProgram(argv, env, scratch);
    ASSERT_EQ(run.status, 0) << Describe(argv) << "\n" << run.err;

    // The module came from the tree's own plug-in folder.
    std::string logText = ReadFile(log);
    // The log is searched for this exact text, field order included. lexically_normal only tidies
    // the spelling (/a/./b becomes /a/b) and resolves no links.
    std::string wanted = "\"ev\":\"init\",\"module\":\"" +
                         fs::path(plugins + "/QUAVLET.DLL").lexically_normal().string() +
                         "\",\"result\":1";
    EXPECT_NE(logText.find(wanted), std::string::npos) << "no " << wanted << " in\n" << logText;

    // Without --bar the user's bar file is made from the tree's example bar.
    const std::string userBar = scratch + "/config/kymo/kymo.bar";
    // XDG_CONFIG_HOME in env points into the scratch folder, which is why the user's bar file is
    // expected there and the tester's own configuration is not involved.
    const std::string userPng = scratch + "/user.png";
    std::vector<std::string> plain = {bin,    "--headless", "--duration",
                                      "1000", "--snapshot", userPng};
    Result first = RunProgram(plain, env, scratch);
    ASSERT_EQ(first.status, 0) << Describe(plain) << "\n" << first.err;
    ASSERT_TRUE(IsFile(userBar)) << userBar << " not made; kymobar said:\n" << first.err;
    std::string userText = ReadFile(userBar);
    // The leading newline counts the word only at the start of a line, and the closing space keeps
    // out longer names that begin the same way.
    size_t widgets = 0;
    for (size_t at = userText.find("\nwidget RexxKymr "); at != std::string::npos;
         at = userText.find("\nwidget RexxKymr ", at + 1))
        ++widgets;
    EXPECT_EQ(widgets, 4u) << userText;
    Picture user;
    std::string userError;
    ASSERT_TRUE(ReadPng(userPng, user, userError)) << userError;
    // Four widgets of 120 pels give 480. Only the size is checked for this picture; the colours
    // are checked on the one from the --bar run.
    EXPECT_EQ(user.cx, 480);
    EXPECT_EQ(user.cy, 24);

    // The example bar: four widgets of 120 x 24 pels, background 202020, each framed in the
    // bar's frame colours (dark 808080 at the top and left, light FFFFFF at the bottom and right).
    Picture p;
    std::string error;
    ASSERT_TRUE(ReadPng(png, p, error)) << error;
    // The size has to be right before any pel is read: the samples below reach x = 3 * 120 + 119 =
    // 479 and y = 23, the last column and row.
    ASSERT_EQ(p.cx, 480);
    ASSERT_EQ(p.cy, 24);
    for (unsigned w = 0; w < 4; ++w) {
        const unsigned x0 = 120 * w;
        // Two points on the top edge, one each on the left, right and bottom edges, and two inside
        // the frame. For the last widget x0 is 360, so its right edge is sampled at 479. The top
        // right and bottom left corners, where dark meets light, are left out.
        struct {
            unsigned x, y;
            uint32_t rgb;
        } pels[] = {{x0, 0, 0x808080},        {x0 + 60, 0, 0x808080},  {x0, 12, 0x808080},
                    {x0 + 119, 12, 0xFFFFFF}, {x0 + 60, 23, 0xFFFFFF}, {x0 + 2, 2, 0x202020},
                    {x0 + 3, 20, 0x202020}};
        for (const auto &c : pels)
            EXPECT_EQ(Hex(p.atTop(c.x, c.y)), Hex(c.rgb))
                << "widget " << w << " at " << c.x << "," << c.y;
    }
}

void CheckInstalledFileList(const std::vector<std::string> &files) {
    const std::set<std::string> have(files.begin(), files.end());
    const char *expected[] = {
        KYMO_INSTALL_BINDIR "/kymobar",
        KYMO_INSTALL_LIBDIR "/libdoscalls.so." KYMO_SOVERSION,
        KYMO_INSTALL_LIBDIR "/libpmgpi.so." KYMO_SOVERSION,
        KYMO_INSTALL_LIBDIR "/libpmwin.so." KYMO_SOVERSION,
        KYMO_INSTALL_LIBDIR "/libpmwin.so." KYMO_VERSION,
        KYMO_INSTALL_LIBDIR "/libregina.so.3",
        KYMO_INSTALL_LIBDIR "/libregutil.so",
        KYMO_INSTALL_DOCDIR "/regina/COPYING-LIB",
        KYMO_INSTALL_DOCDIR "/regina/MPL-1.0.txt",
        KYMO_INSTALL_DOCDIR "/regina/README.md",
        KYMO_INSTALL_DOCDIR "/regina/patches/0001-files-purge-walks-the-mru-list-alone.patch",
        KYMO_INSTALL_DOCDIR "/regina/patches/0002-tracing-tracefmt-holds-the-longest-format.patch",
        KYMO_INSTALL_DOCDIR "/regina/patches/0003-shell-sigpipe-back-as-the-caller-had-it.patch",
        KYMO_INSTALL_PLUGINDIR "/QUAVLET.DLL",
        KYMO_INSTALL_PLUGINDIR "/QUAVLET.HLP",
        KYMO_INSTALL_DATADIR "/desktop.bar",
        KYMO_INSTALL_DOCDIR "/README.md",
        KYMO_INSTALL_DOCDIR "/LICENSE",
        KYMO_INSTALL_DOCDIR "/copyright",
        KYMO_INSTALL_DOCDIR "/examples/cpu.rexx",
        KYMO_INSTALL_DOCDIR "/examples/loadavg.dblclk",
        KYMO_INSTALL_MANDIR "/man1/kymobar.1.gz",
    };
    // A file that is neither expected nor forbidden passes, so a newly installed file needs an
    // entry above to be guarded against getting lost.
    for (const char *file : expected)
        EXPECT_TRUE(have.count(file)) << "missing " << file;
    // Nothing of the tests, benchmarks or fuzzers; no link-time names of the private libraries
    // (RexxUtil's libregutil.so is the name the interpreter loads it by).
    const char *forbidden[] = {"test",    "TEST",   "bench", "fuzz", "plainmod",
                               "HOSTBAD", "kymorc", ".a\n",  ".so\n"};
    for (const std::string &file : files) {
        if (file == KYMO_INSTALL_LIBDIR "/libregutil.so")
            continue;
        // The added newline marks the end of the name, so ".so\n" finds libpmwin.so but not
        // libpmwin.so.0. Only the last path component is searched, not the folders above it.
        std::string name = fs::path(file).filename().string() + "\n";
        for (const char *word : forbidden)
            EXPECT_EQ(name.find(word), std::string::npos) << "the tree holds " << file;
        // Looks at the start of the whole relative path, to catch files in a testdata folder at
        // the top of the tree whose own names give nothing away.
        EXPECT_EQ(file.rfind("testdata", 0), std::string::npos) << "the tree holds " << file;
    }
}

} // namespace installtest
