// cli_test.cpp: the kymorc program: the C preprocessor in front (os2.h names, #define,
// #include of headers and dialog files), exit statuses, diagnostics, the dependency file and
// the assembler source.
#include "testutil.h"

#include <sys/wait.h>

using namespace rctest;

namespace {

// Runs the kymorc program as a child process on scripts written to a temporary directory, then
// judges it by exit status, stderr text and the files it leaves. kymorc() builds the command line
// and returns a CliRun, whose status stays apart from real exit codes by being -1 when the child
// did not exit normally. The tests tell two kinds of failure apart: status 1 for a script that
// cannot be compiled, and 2 for a wrong command line. Output files are read back with blobOf() or
// readFile() after the run.
struct CliRun {
    int status = -1;
    std::string err;
};

// Runs kymorc with args (already quoted where needed); stderr is collected.
CliRun kymorc(const TempDir &dir, const std::string &args) {
    std::string errFile = dir.file("stderr.txt");
    // The compiler and the os2.h directory are passed on every run, ahead of args, so a test adds
    // only what is special to it. The redirection covers stderr alone and replaces the text of the
    // previous run in the same directory.
    std::string cmd = std::string(KYMORC_PATH) + " --cpp " + KYMO_C_COMPILER + " -I " +
                      KYMO_OS2_INCLUDE + " " + args + " 2>" + errFile;
    int rc = std::system(cmd.c_str());
    CliRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = readFile(errFile);
    return r;
}

Bytes blobOf(const std::string &path) {
    std::string s = readFile(path);
    return Bytes(s.begin(), s.end());
}

TEST(RcCli, PreprocessedNamesGiveTheSameBytesAsPlainNumbers) {
    TempDir dir;
    writeFile(dir.file("ids.h"), std::string("#define IDD_TEST 1000\n#define ID_OK DID_OK\n"));
    // ID_OK passes through two macros, ids.h and then os2.h, before it becomes the number 1 that
    // the plain script uses.
    writeFile(dir.file("named.rc"),
              std::string("#include <os2.h>\n#include \"ids.h\"\n#define TITLE \"REXX Kymo\"\n"
                          "STRINGTABLE\nBEGIN\n  IDD_TEST, TITLE\nEND\n"
                          "DLGTEMPLATE IDD_TEST\nBEGIN\n"
                          "  DIALOG TITLE, IDD_TEST, 1, 2, 30, 40, FS_DLGBORDER,\n"
                          "         FCF_TITLEBAR | FCF_SYSMENU | FCF_CLOSEBUTTON\n"
                          "  BEGIN\n"
                          "    CONTROL \"OK\", ID_OK, 6, 4, 40, 14, WC_BUTTON,\n"
                          "            BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE\n"
                          "    CONTROL \"\", 1004, 8, 165, 225, 20, WC_MLE,\n"
                          "            MLS_WORDWRAP | MLS_BORDER | WS_TABSTOP | WS_VISIBLE\n"
                          "      PRESPARAMS PP_BACKGROUNDCOLOR, 0x0000FF00L\n"
                          "    LTEXT \"~t\", -1, 8, 186, 65, 8, DT_MNEMONIC | NOT WS_GROUP\n"
                          "  END\nEND\n"));
    // The same resources with each name worked out by hand. LTEXT becomes a CONTROL of class #5:
    // its default 0x80010001 gains DT_MNEMONIC (0x2000) and loses WS_GROUP (0x10000), which gives
    // 0x80002001.
    writeFile(dir.file("plain.rc"),
              std::string("STRINGTABLE\nBEGIN\n  1000, \"REXX Kymo\"\nEND\n"
                          "DLGTEMPLATE 1000\nBEGIN\n"
                          "  DIALOG \"REXX Kymo\", 1000, 1, 2, 30, 40, 0x80, 0x04000003\n"
                          "  BEGIN\n"
                          "    CONTROL \"OK\", 1, 6, 4, 40, 14, \"#3\", 0x80030000\n"
                          "    CONTROL \"\", 1004, 8, 165, 225, 20, \"#10\", 0x80020003\n"
                          "      PRESPARAMS 3, 0x0000FF00\n"
                          "    CONTROL \"~t\", -1, 8, 186, 65, 8, \"#5\", 0x80002001\n"
                          "  END\nEND\n"));
    CliRun a = kymorc(dir, "-o " + dir.file("named.bin") + " " + dir.file("named.rc"));
    ASSERT_EQ(a.status, 0) << a.err;
    // With --no-cpp the script reaches the compiler without the preprocessor, so equal blobs show
    // that preprocessing adds nothing to the result.
    CliRun b = kymorc(dir, "--no-cpp -o " + dir.file("plain.bin") + " " + dir.file("plain.rc"));
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(hex(blobOf(dir.file("named.bin"))), hex(blobOf(dir.file("plain.bin"))));
}

TEST(RcCli, SyntaxErrorExitsNonZeroWithTheLineAndWritesNothing) {
    TempDir dir;
    writeFile(dir.file("bad.rc"), std::string("#include <os2.h>\nSTRINGTABLE\nBEGIN\n"
                                              "  1 \"a\"\n  2 3\nEND\n"));
    CliRun r = kymorc(dir, "-o " + dir.file("bad.bin") + " " + dir.file("bad.rc"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir.file("bad.rc") + ":5: error: expected the text"), std::string::npos)
        << r.err;
    // A failed compile must not leave a blob behind, since a build tool could take it for an
    // up-to-date output.
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.bin")));
}

TEST(RcCli, ErrorInAnIncludedDialogFileNamesThatFileAndLine) {
    TempDir dir;
    writeFile(dir.file("main.rc"), std::string("#include <os2.h>\nSTRINGTABLE BEGIN 1 \"a\" END\n"
                                               "#include \"dlg.dlg\"\n"));
    writeFile(dir.file("dlg.dlg"),
              std::string("DLGTEMPLATE 1\nBEGIN\n  DIALOG \"\", 1, 0, 0, 9, 9\n"
                          "  BEGIN\n    LTEXT \"x\" 1, 0, 0, 1, 1\n  END\nEND\n"));
    CliRun r = kymorc(dir, "-o " + dir.file("out.bin") + " " + dir.file("main.rc"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("dlg.dlg:5: error: expected ','"), std::string::npos) << r.err;
}

TEST(RcCli, DependencyFileListsScriptHeadersAndBitmapAndAsmNamesTheBlob) {
    TempDir dir;
    writeFile(dir.file("ids.h"), std::string("#define IDB_PIC 1024\n"));
    writeFile(dir.file("pic.bmp"), readFile(RC_TESTDATA "/onebit.bmp"));
    writeFile(dir.file("pics.rc"), std::string("#include \"ids.h\"\nBITMAP IDB_PIC \"pic.bmp\"\n"));
    // One run produces all three outputs: the blob, the dependency rule and the assembler source.
    CliRun r = kymorc(dir, "-o " + dir.file("pics.bin") + " --depfile " + dir.file("pics.d") +
                               " --asm " + dir.file("pics.s") + " " + dir.file("pics.rc"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string dep = readFile(dir.file("pics.d"));
    // rfind with start position 0 matches only at the beginning, so this checks that the blob is
    // the target of the rule and not merely mentioned in it.
    EXPECT_EQ(dep.rfind(dir.file("pics.bin") + ":", 0), 0u) << dep;
    // The header enters through an #include and the bitmap through a BITMAP statement, so the list
    // has to join what the preprocessor reads with what the resource script names.
    for (const char *name : {"pics.rc", "ids.h", "pic.bmp"})
        EXPECT_NE(dep.find(dir.file(name)), std::string::npos) << name << " in\n" << dep;
    std::string s = readFile(dir.file("pics.s"));
    // The \"a\" flag makes the section allocatable, so the linker places it in a part of the
    // module that is loaded into memory.
    EXPECT_NE(s.find(".section .os2res,\"a\""), std::string::npos) << s;
    EXPECT_NE(s.find(".incbin \"" + dir.file("pics.bin") + "\""), std::string::npos) << s;
    auto m = readBlob(blobOf(dir.file("pics.bin")));
    // The id 1024 is the value of IDB_PIC in ids.h, so the key also shows that the header was
    // applied.
    EXPECT_EQ(m.count(Key(2, 1024)), 1u);
}

TEST(RcCli, PreprocessorFailureIsAnError) {
    TempDir dir;
    writeFile(dir.file("inc.rc"), std::string("#include \"missing.h\"\n"));
    CliRun r = kymorc(dir, "-o " + dir.file("inc.bin") + " " + dir.file("inc.rc"));
    EXPECT_EQ(r.status, 1);
    // The message has to name the preprocessor as the stage that failed, so that a missing header
    // is not reported as a syntax error in the script.
    EXPECT_NE(r.err.find("preprocessor"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("inc.bin")));
}

TEST(RcCli, UsageErrorsExitWithTwo) {
    TempDir dir;
    writeFile(dir.file("ok.rc"), std::string("STRINGTABLE BEGIN 1 \"a\" END\n"));
    // The script is well formed and exists, so a status of 2 can come only from the arguments.
    // Naming the script twice is refused too: one run takes one script.
    const std::string cases[] = {
        "",                // no script
        dir.file("ok.rc"), // no -o
        "--bogus -o x.bin " + dir.file("ok.rc"),
        "-o " + dir.file("x.bin") + " " + dir.file("ok.rc") + " " + dir.file("ok.rc"),
        "--codepage 0 -o " + dir.file("x.bin") + " " + dir.file("ok.rc"),
    };
    for (const auto &args : cases) {
        CliRun r = kymorc(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: kymorc"), std::string::npos) << args;
    }
}

} // namespace
