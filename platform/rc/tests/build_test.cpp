// build_test.cpp: kymo_add_resources in a small project of its own: the module is rebuilt with
// the new bytes when a bitmap the script names changes, and when a header it includes changes.
#include "testutil.h"

#include <os2/resources.h>

#include <sys/wait.h>

#include <chrono>

using namespace rctest;

namespace {

// Configures a generated CMake project once, builds it three times in the same build directory,
// and after each build reads the resources back out of libprobe.so. The expected bytes come from
// bitmap(), which also wrote the input, so the comparison covers the path from script to finished
// library. The steps build on each other: an input is rewritten, given a newer time by
// touchLater(), and only then built again. run() reports a child that did not exit normally as -1,
// which no check for 0 accepts.
int run(const std::string &cmd) {
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The resources in the .os2res section of an ELF file.
ResourceMap resourcesOf(const std::string &path) {
    const std::string file = readFile(path);
    // The size is compared with what is left after off, not with off + size, so a huge offset
    // cannot wrap round and pass. With a 100-byte file, 8 bytes at offset 96 fail because only 4
    // are left.
    auto read = [&file](std::uint64_t off, std::span<std::uint8_t> out) {
        if (off > file.size() || out.size() > file.size() - off)
            return false;
        std::memcpy(out.data(), file.data() + off, out.size());
        return true;
    };
    kymo::res::Section sec;
    EXPECT_EQ(kymo::res::findElfSection(file.size(), read, ".os2res", sec), kymo::res::Status::ok);
    Bytes bytes(file.begin() + static_cast<std::ptrdiff_t>(sec.offset),
                file.begin() + static_cast<std::ptrdiff_t>(sec.offset + sec.size));
    return readBlob(bytes);
}

// Later than anything written before, whatever the file system's time resolution.
void touchLater(const std::string &path, int step) {
    // Step 1 lies 10 seconds ahead of the clock and step 2 lies 20, so the second change also
    // carries a later time than the first.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(10 * step));
}

// The offsets add up to the header's own numbers: 26 bytes of headers and 6 of colours put the
// rows at 32, and two rows padded to 4 bytes end at 40. Only the first byte of each row varies
// with pel.
Bytes bitmap(std::uint8_t pel) {
    Bytes b = Le{}.raw(Bytes{'B', 'M'})
                  .u32s({40, 0, 32})  // cbSize, hotspot, offBits
                  .u32(12)            // cbFix
                  .u16s({2, 2, 1, 1}) // cx, cy, planes, bits per pel
                  .raw(Bytes{0, 0, 0, 255, 255, 255})
                  .b;
    Bytes rows = {pel, 0, 0, 0, pel, 0, 0, 0};
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

TEST(RcBuild, ChangedBitmapOrHeaderRebuildsTheModule) {
    TempDir dir;
    writeFile(dir.file("CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.25)\n"
              "project(RcBuildProbe LANGUAGES C ASM)\n"
              "add_library(kymo_os2_headers INTERFACE)\n"
              "target_include_directories(kymo_os2_headers INTERFACE " KYMO_OS2_INCLUDE ")\n"
              "add_subdirectory(" RC_SOURCE_DIR " rc)\n"
              "add_library(probe SHARED probe.c)\n"
              "kymo_add_resources(probe probe.rc)\n");
    writeFile(dir.file("probe.c"), std::string("int probe(void) { return 1; }\n"));
    writeFile(dir.file("probe.h"), std::string("#define ID_PIC 10\n"));
    writeFile(dir.file("probe.rc"),
              std::string("#include \"probe.h\"\nBITMAP ID_PIC \"pic.bmp\"\n"));
    writeFile(dir.file("pic.bmp"), bitmap(0x80));
    const std::string build = dir.file("build");
    // Each command overwrites the log, so a failure message shows the output of the command that
    // failed and nothing earlier.
    const std::string quiet = " >" + dir.file("log.txt") + " 2>&1";
    ASSERT_EQ(run(std::string(KYMO_CMAKE) + " -S " + dir.path().string() + " -B " + build +
                  " -DKYMORC_EXECUTABLE=" KYMORC_PATH " -DCMAKE_C_COMPILER=" KYMO_C_COMPILER +
                  quiet),
              0)
        << readFile(dir.file("log.txt"));
    ASSERT_EQ(run(std::string(KYMO_CMAKE) + " --build " + build + quiet), 0)
        << readFile(dir.file("log.txt"));
    const std::string lib = build + "/libprobe.so";
    EXPECT_EQ(hex(resourcesOf(lib)[Key(RT_BITMAP, 10)]), hex(bitmap(0x80)));

    // The new bitmap has the same length as the old one, so the size alone would not reveal a
    // missed rebuild.
    writeFile(dir.file("pic.bmp"), bitmap(0x40));
    touchLater(dir.file("pic.bmp"), 1);
    ASSERT_EQ(run(std::string(KYMO_CMAKE) + " --build " + build + quiet), 0)
        << readFile(dir.file("log.txt"));
    EXPECT_EQ(hex(resourcesOf(lib)[Key(RT_BITMAP, 10)]), hex(bitmap(0x40))) << "bitmap changed";

    // The script itself stays as it is; only the value behind ID_PIC moves from 10 to 11. Both
    // keys are checked, because the old id must disappear as well as the new one appear.
    writeFile(dir.file("probe.h"), std::string("#define ID_PIC 11\n"));
    touchLater(dir.file("probe.h"), 2);
    ASSERT_EQ(run(std::string(KYMO_CMAKE) + " --build " + build + quiet), 0)
        << readFile(dir.file("log.txt"));
    auto m = resourcesOf(lib);
    EXPECT_EQ(m.count(Key(RT_BITMAP, 10)), 0u) << "header changed";
    EXPECT_EQ(m.count(Key(RT_BITMAP, 11)), 1u) << "header changed";
}

} // namespace
