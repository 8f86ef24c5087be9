// package_test.cpp: what a Debian maintainer checks of the package: lintian (no error or
// warning but the placeholder maintainer a packager replaces), Debian's hardening of every
// packed binary (hardening-check), the changelog, the desktop and autostart entries
// (desktop-file-validate) and the systemd user units (systemd-analyze verify).
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace installtest;
namespace fs = std::filesystem;

namespace {

bool HaveProgram(const std::string &name) {
    return RunProgram({"sh", "-c", "command -v " + name}).status == 0;
}

// The package of this build tree, made once for the tests of this file and unpacked.
class KymoPackage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new ScratchDir("package-checks");
        std::vector<std::string> argv = {
            KYMO_CPACK, "-G",        "DEB", "--config", KYMO_BUILD_DIR "/CPackConfig.cmake",
            "-B",       dir_->path()};
        Result pack = RunProgram(argv, {}, dir_->path());
        packLog_ = Describe(argv) + "\n" + pack.out + pack.err;
        for (const auto &entry : fs::directory_iterator(dir_->path()))
            if (entry.path().extension() == ".deb")
                deb_ = entry.path().string();
        if (!deb_.empty())
            RunProgram({"dpkg-deb", "-x", deb_, dir_->file("root")});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!HaveProgram("dpkg-deb"))
            GTEST_SKIP() << "dpkg-deb is not installed (tools/setup installs dpkg-dev)";
        ASSERT_FALSE(deb_.empty()) << packLog_;
    }
    static std::string Root() { return dir_->file("root"); }

    static ScratchDir *dir_;
    static std::string deb_, packLog_;
};
ScratchDir *KymoPackage::dir_ = nullptr;
std::string KymoPackage::deb_, KymoPackage::packLog_;

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

TEST_F(KymoPackage, LintianFindsNothingButThePlaceholderMaintainer) {
    if (!HaveProgram("lintian"))
        GTEST_SKIP() << "lintian is not installed (tools/setup installs it)";
    // The placeholder maintainer is the default on purpose: a packager sets their own
    // (README.md), which makes these two tags go.
    Result r = RunProgram({"lintian", "--tag-display-limit", "0", "--suppress-tags",
                           "bogus-mail-host,bogus-mail-host-in-debian-changelog", deb_});
    std::vector<std::string> tags;
    for (const std::string &line : Lines(r.out + r.err))
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0)
            tags.push_back(line);
    EXPECT_TRUE(tags.empty()) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // No maintainer script: the private libraries need no ldconfig.
    Result control = RunProgram({"dpkg-deb", "-I", deb_});
    EXPECT_EQ(control.out.find("postinst"), std::string::npos) << control.out;
    EXPECT_EQ(control.out.find("postrm"), std::string::npos) << control.out;
}

TEST_F(KymoPackage, EveryBinaryHasDebiansHardening) {
    if (!HaveProgram("hardening-check"))
        GTEST_SKIP() << "hardening-check is not installed (tools/setup installs devscripts)";
    if (KYMO_BUILD_SANITIZED)
        GTEST_SKIP() << "a sanitizer build packs the sanitizer variant of the interpreter, built "
                        "without hardening: not a package to ship";
    std::vector<std::string> argv = {"hardening-check", "--nocfprotection"};
    if (!KYMO_BUILD_FORTIFIED) // a Debug or sanitizer build: no optimisation to fortify with
        argv.push_back("--nofortify");
    const size_t first = argv.size();
    for (const std::string &file : ListTree(Root())) {
        const std::string path = Root() + "/" + file;
        Result kind = RunProgram({"file", "-b", path});
        if (kind.out.rfind("ELF", 0) == 0)
            argv.push_back(path);
    }
    // kymobar, the three platform libraries, the module, the interpreter and RexxUtil.
    ASSERT_GE(argv.size(), first + 7u) << Describe(argv);
    Result r = RunProgram(argv);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char *feature :
         {"Stack protected: no", "Read-only relocations: no", "Immediate binding: no"})
        EXPECT_EQ(r.out.find(feature), std::string::npos) << feature << "\n" << r.out;
    if (KYMO_BUILD_FORTIFIED) {
        EXPECT_EQ(r.out.find("Fortify Source functions: no"), std::string::npos) << r.out;
    }
    // Shared libraries are not executable, and all are stripped.
    for (size_t i = first; i < argv.size(); ++i) {
        Result kind = RunProgram({"file", "-b", argv[i]});
        EXPECT_NE(kind.out.find(", stripped"), std::string::npos) << argv[i] << ": " << kind.out;
        if (argv[i].find("/lib/kymo/") != std::string::npos) {
            EXPECT_EQ(fs::status(argv[i]).permissions() & fs::perms::owner_exec, fs::perms::none)
                << argv[i];
        }
    }
}

TEST_F(KymoPackage, ChangelogNamesThisVersion) {
    Result r =
        RunProgram({"sh", "-c", "gzip -dc \"$0\"", Root() + "/usr/share/doc/kymo/changelog.gz"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("kymo (" KYMO_VERSION ") ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n -- "), std::string::npos) << r.out;
    if (HaveProgram("dpkg-parsechangelog")) {
        const std::string plain = dir_->file("changelog");
        RunProgram({"sh", "-c", "gzip -dc \"$0\" > \"$1\"",
                    Root() + "/usr/share/doc/kymo/changelog.gz", plain});
        Result parsed = RunProgram({"dpkg-parsechangelog", "-l", plain, "-S", "Version"});
        EXPECT_EQ(parsed.out, KYMO_VERSION "\n") << parsed.err;
    }
}

TEST_F(KymoPackage, DesktopEntriesValidate) {
    if (!HaveProgram("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed (tools/setup installs "
                        "desktop-file-utils)";
    for (const char *entry :
         {"/usr/share/applications/kymobar.desktop", "/usr/share/kymo/autostart/kymobar.desktop"}) {
        ASSERT_TRUE(IsFile(Root() + entry)) << entry;
        Result r = RunProgram({"desktop-file-validate", Root() + entry});
        EXPECT_EQ(r.status, 0) << entry << "\n" << r.out << r.err;
        EXPECT_EQ(r.out + r.err, "") << entry;
    }
    EXPECT_FALSE(fs::exists(Root() + "/etc/xdg/autostart"))
        << "the bar must not start for every user";
}

// The units as installed, with their command pointing into the unpacked tree (ExecStart names
// kymobar, which systemd looks for in /usr/bin and the other fixed folders) and the man page
// their Documentation names found there too.
TEST_F(KymoPackage, UserUnitsVerify) {
    if (!HaveProgram("systemd-analyze"))
        GTEST_SKIP() << "systemd-analyze is not installed (tools/setup installs systemd)";
    const std::string units = dir_->file("units");
    const std::string runtime = dir_->file("runtime");
    fs::create_directories(units);
    fs::create_directories(runtime + "/systemd");
    fs::permissions(runtime, fs::perms::owner_all);
    std::vector<std::string> argv = {"systemd-analyze", "--user", "verify"};
    for (const char *name : {"kymobar.service", "kymobar-export.service"}) {
        std::string text = ReadFile(Root() + "/usr/lib/systemd/user/" + name);
        ASSERT_FALSE(text.empty()) << name;
        const std::string exec = "ExecStart=kymobar";
        const size_t at = text.find(exec);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, exec.size(), "ExecStart=" + Root() + "/usr/bin/kymobar");
        const std::string path = units + "/" + name;
        RunProgram({"sh", "-c", "printf '%s' \"$0\" > \"$1\"", text, path});
        argv.push_back(path);
    }
    Result r =
        RunProgram(argv, {"XDG_RUNTIME_DIR=" + runtime, "MANPATH=" + Root() + "/usr/share/man"});
    EXPECT_EQ(r.status, 0) << Describe(argv) << "\n" << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "") << r.out << r.err;
    // A bar whose display went away exits; that is no failure to restart on.
    EXPECT_NE(
        ReadFile(Root() + "/usr/lib/systemd/user/kymobar.service").find("Restart=on-abnormal"),
        std::string::npos);
}

} // namespace
