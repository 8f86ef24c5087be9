// main.cpp: the kymorc command line: compiles one resource script into a .os2res blob, and
// optionally an assembler source that carries it and a dependency file.
#include "rc.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// Reads the command line, compiles one script and writes up to three files. Options are collected
// and checked first, so a usage error stops the run before anything is compiled or written. The
// blob is written ahead of the assembler source and the dependency file, whose texts are both made
// from its path. The exit status is 0 for success or help, 1 for a script that does not compile,
// and 2 for a bad command line or a file that cannot be written.
constexpr const char *kUsage =
    "usage: kymorc [options] SCRIPT.rc\n"
    "  -o FILE          write the resource blob to FILE (required)\n"
    "  --asm FILE       also write an assembler source placing the blob in .os2res\n"
    "  --depfile FILE   write make-style dependencies of the blob (script, headers, files)\n"
    "  -I DIR, -D NAME[=VALUE]   passed to the preprocessor\n"
    "  --cpp PROGRAM    the C preprocessor, run as PROGRAM -E -x c (default: cc)\n"
    "  --no-cpp         parse the script without preprocessing it\n"
    "  --codepage N     code page of dialogs before any CODEPAGE statement (default 437)\n";

// Writes through a temporary file and a rename, so that a failed run leaves no half file.
bool writeFile(const std::string &path, const void *data, std::size_t size) {
    std::string tmp = path + ".tmp";
    {
        // The inner block ends the life of the stream, which flushes and closes the file before it
        // is renamed. The temporary name differs only in its suffix, so the rename stays within
        // one folder.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
        if (!out)
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

int usage(const char *problem) {
    std::cerr << "kymorc: " << problem << "\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    kymorc::Options opts;
    std::string script, output, asmFile, depFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value and moves the outer loop past it. The argument is
        // taken whatever it looks like: "-o --asm" names an output file called --asm.
        auto value = [&](std::string &into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-o") {
            if (!value(output))
                return usage("-o needs a file");
        } else if (a == "--asm") {
            if (!value(asmFile))
                return usage("--asm needs a file");
        } else if (a == "--depfile") {
            if (!value(depFile))
                return usage("--depfile needs a file");
        } else if (a == "--cpp") {
            if (!value(opts.cpp))
                return usage("--cpp needs a program");
        } else if (a == "--no-cpp") {
            opts.preprocess = false;
        } else if (a == "--codepage") {
            if (!value(v))
                return usage("--codepage needs a number");
            char *end = nullptr;
            unsigned long cp = std::strtoul(v.c_str(), &end, 10);
            // *end is the first character that strtoul did not use, so 437x is refused here. Text
            // without a number gives 0, and -1 wraps to a huge value that fails the upper bound.
            if (v.empty() || *end != '\0' || cp == 0 || cp > 0xFFFF)
                return usage("--codepage needs a number from 1 to 65535");
            opts.codepage = static_cast<std::uint16_t>(cp);
        } else if (a == "-I" || a == "-D") {
            // Here the option stands alone and its value is the next argument. The joined form,
            // such as -Iinc, falls to the next branch, which cuts off the first two characters.
            if (!value(v))
                return usage("-I and -D need a value");
            (a == "-I" ? opts.includeDirs : opts.defines).push_back(v);
        } else if (a.size() > 2 && (a.rfind("-I", 0) == 0 || a.rfind("-D", 0) == 0)) {
            (a[1] == 'I' ? opts.includeDirs : opts.defines).push_back(a.substr(2));
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else if (script.empty()) {
            script = a;
        } else {
            return usage("more than one script");
        }
    }
    if (script.empty())
        return usage("no script");
    if (output.empty())
        return usage("no output file (-o)");

    kymorc::Result r = kymorc::compileFile(script, opts);
    if (!r.ok) {
        std::cerr << r.diagnostics;
        return 1;
    }
    if (!writeFile(output, r.blob.data(), r.blob.size())) {
        std::cerr << "kymorc: cannot write " << output << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    // The blob is already in place by now and stays there if one of the optional files cannot be
    // written.
    if (!asmFile.empty()) {
        std::string text = kymorc::assemblerSource(output);
        if (!writeFile(asmFile, text.data(), text.size())) {
            std::cerr << "kymorc: cannot write " << asmFile << "\n";
            return 2;
        }
    }
    if (!depFile.empty()) {
        std::string text = kymorc::depfileText(output, r.inputs);
        if (!writeFile(depFile, text.data(), text.size())) {
            std::cerr << "kymorc: cannot write " << depFile << "\n";
            return 2;
        }
    }
    return 0;
}
