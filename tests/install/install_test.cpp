// install_test.cpp: the installed tree and the Debian package, each moved away from where it
// was put and run there; the build without tests.
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace installtest;
namespace fs = std::filesystem;

namespace {

bool HaveProgram(const std::string &name) {
    return RunProgram({"sh", "-c", "command -v " + name}).status == 0;
}

// Moves <from> to <to> (the parent of <to> is made first).
void MoveTree(const std::string &from, const std::string &to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::rename(from, to);
}

} // namespace

TEST(KymoInstall, MovedTreeRunsTheExampleBar) {
    ScratchDir dir("install");
    const std::string destdir = dir.file("destdir");
    std::vector<std::string> argv = {KYMO_CMAKE, "--install", KYMO_BUILD_DIR, "--prefix",
                                     "/opt/kymo"};
    Result install = RunProgram(argv, {"DESTDIR=" + destdir});
    ASSERT_EQ(install.status, 0) << Describe(argv) << "\n" << install.out << install.err;

    // Moved elsewhere, under another name: nothing may point back to where it was installed.
    const std::string moved = dir.file("elsewhere/kymo-copy");
    MoveTree(destdir + "/opt/kymo", moved);
    CheckInstalledFileList(ListTree(moved));
    CheckInstalledTreeRuns(moved, dir.path());
}

TEST(KymoInstall, DebianPackageHasItsFilesAndDependsAndRuns) {
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "file"})
        if (!HaveProgram(tool))
            GTEST_SKIP() << tool << " is not installed (tools/setup installs dpkg-dev and file)";
    ScratchDir dir("package");
    std::vector<std::string> argv = {
        KYMO_CPACK, "-G", "DEB", "--config", KYMO_BUILD_DIR "/CPackConfig.cmake", "-B", dir.path()};
    Result pack = RunProgram(argv, {}, dir.path());
    ASSERT_EQ(pack.status, 0) << Describe(argv) << "\n" << pack.out << pack.err;
    std::string deb;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".deb")
            deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << "no .deb in " << dir.path() << "\n" << pack.out;
    EXPECT_EQ(fs::path(deb).filename().string().rfind("kymo_" KYMO_VERSION "_", 0), 0u) << deb;

    auto field = [&](const std::string &name) {
        Result r = RunProgram({"dpkg-deb", "-f", deb, name});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
    };
    EXPECT_EQ(field("Package"), "kymo");
    EXPECT_EQ(field("Version"), KYMO_VERSION);
    EXPECT_EQ(field("Section"), "x11");
    EXPECT_NE(field("Maintainer").find('<'), std::string::npos) << field("Maintainer");
    const std::string description = field("Description");
    EXPECT_EQ(description.rfind("desktop bar of REXX-scripted scrolling graph widgets\n ", 0), 0u)
        << description;

    // Depends come from the binaries: the graphics libraries, the font the text falls back
    // to; never the package's own private libraries, the interpreter among them (the package
    // carries its own: no libregina3).
    const std::string depends = field("Depends");
    for (const char *package : {"libpng16-16", "libfreetype6", "libfontconfig1", "libc6",
                                "libstdc++6", "fonts-dejavu-core"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " not in " << depends;
    for (const char *own : {"pmwin", "pmgpi", "doscalls", "kymo", "regina"})
        EXPECT_EQ(depends.find(own), std::string::npos) << own << " in " << depends;

    // Its files, taken out as dpkg would put them under /usr, then moved and run.
    const std::string root = dir.file("root");
    Result unpack = RunProgram({"dpkg-deb", "-x", deb, root});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    std::vector<std::string> files = ListTree(root);
    for (const std::string &file : files)
        EXPECT_EQ(file.rfind("usr/", 0), 0u) << file << " is outside /usr";
    const std::string moved = dir.file("elsewhere/usr");
    MoveTree(root + "/usr", moved);
    CheckInstalledFileList(ListTree(moved));
    CheckInstalledTreeRuns(moved, dir.path());
}

TEST(KymoInstall, WithoutTestingOnlyTheBarIsBuilt) {
    // A configure of its own with BUILD_TESTING off and GoogleTest and Google Benchmark made
    // unfindable: it must succeed and offer no test, fuzz or benchmark program.
    ScratchDir dir("notesting");
    const std::string tree = dir.file("build");
    std::vector<std::string> argv = {KYMO_CMAKE,
                                     "-S",
                                     KYMO_SOURCE_DIR,
                                     "-B",
                                     tree,
                                     "-G",
                                     "Unix Makefiles",
                                     "-DBUILD_TESTING=OFF",
                                     "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                     "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                                     "-DCMAKE_C_COMPILER=" KYMO_C_COMPILER,
                                     "-DCMAKE_CXX_COMPILER=" KYMO_CXX_COMPILER};
    Result configure = RunProgram(argv);
    ASSERT_EQ(configure.status, 0) << Describe(argv) << "\n" << configure.out << configure.err;
    // CMake names the two switches as unused: nothing even looked for the packages.
    EXPECT_NE(configure.err.find("CMAKE_DISABLE_FIND_PACKAGE_GTest"), std::string::npos)
        << configure.err;

    Result targets = RunProgram({KYMO_CMAKE, "--build", tree, "--target", "help"});
    ASSERT_EQ(targets.status, 0) << targets.err;
    for (const char *wanted : {"kymobar", "quavlet", "pmwin", "pmgpi", "doscalls"})
        EXPECT_NE(targets.out.find(" " + std::string(wanted) + "\n"), std::string::npos)
            << wanted << " missing:\n"
            << targets.out;
    for (const char *unwanted : {"_tests", "_bench", "fuzzer", "host_plugin", "testmod",
                                 "test_resources", "plainmod", "gtest"})
        EXPECT_EQ(targets.out.find(unwanted), std::string::npos) << unwanted << " is a target:\n"
                                                                 << targets.out;

    Result tests = RunProgram({KYMO_CTEST, "--test-dir", tree, "-N"});
    EXPECT_NE(tests.out.find("Total Tests: 0"), std::string::npos) << tests.out;
    // Without a build type the build is the optimised one a package ships.
    EXPECT_NE(ReadFile(tree + "/CMakeCache.txt").find("\nCMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n"),
              std::string::npos);
}

TEST(KymoInstall, BuildTreeKymobarFindsItsPluginsBesideBin) {
    // The build tree keeps its own layout: plugins/ beside bin/.
    ScratchDir dir("buildtree");
    fs::copy_file(KYMO_SOURCE_DIR "/examples/desktop.bar", dir.file("my.bar"));
    std::vector<std::string> argv = {KYMOBAR_PATH, "--headless", "--bar", dir.file("my.bar"),
                                     "--duration", "1000",       "--log", dir.file("bar.log")};
    Result run = RunProgram(argv, {"LSAN_OPTIONS=suppressions=" KYMO_LSAN_SUPPRESSIONS,
                                   "HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir.file("config")});
    ASSERT_EQ(run.status, 0) << Describe(argv) << "\n" << run.err;
    const std::string wanted =
        "\"ev\":\"init\",\"module\":\"" KYMO_BUILD_DIR "/plugins/QUAVLET.DLL\",\"result\":1";
    EXPECT_NE(ReadFile(dir.file("bar.log")).find(wanted), std::string::npos)
        << "no " << wanted << " in\n"
        << ReadFile(dir.file("bar.log"));
}
