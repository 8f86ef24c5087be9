// compile.cpp: one compilation: the C preprocessor run as a child process, then lexing,
// parsing, the check for doubled resources, and the blob (read back once as a check).
#include "rc.h"
#include "resparse.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so that the preprocessor runs with this process's own environment, PATH
// included.
extern char **environ;

namespace kymorc {
namespace {

std::string where(const Lexed &lx, Location loc) {
    // A location whose file index is negative or past the table still yields a printable position
    // under the name <input>.
    std::string name = loc.file >= 0 && static_cast<std::size_t>(loc.file) < lx.files.size()
                           ? lx.files[static_cast<std::size_t>(loc.file)].name
                           : std::string("<input>");
    return name + ":" + std::to_string(loc.line);
}

const char *typeName(std::uint32_t type) {
    switch (type) {
    case 1:
        return "POINTER";
    case 2:
        return "BITMAP";
    case 4:
        return "DLGTEMPLATE";
    case 5:
        return "string";
    case 11:
        return "DLGINCLUDE";
    default:
        return "resource";
    }
}

std::string absolute(const std::string &path) {
    // Normalising is purely textual: "a/../b.h" becomes "b.h" under the current directory, and
    // symbolic links are not resolved. If the absolute path can't be formed, the given one is
    // normalised instead.
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : p).lexically_normal().string();
}

// Runs argv and collects its standard output; its standard error passes through.
bool runCapture(const std::vector<std::string> &args, std::string &out, std::string &why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // These actions run in the child in the order added: the pipe's write end must become standard
    // output before the original descriptors are closed.
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    std::vector<char *> argv;
    // The pointers borrow from args, which outlives the call; posix_spawnp takes non-const
    // pointers but does not change the strings.
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its own write end, or the read loop below would never see end of file.
    close(fds[1]);
    // The spawn functions return the error number and need not set errno, hence strerror(rc).
    if (rc != 0) {
        close(fds[0]);
        why = "cannot run '" + args[0] + "': " + std::strerror(rc);
        return false;
    }
    char buf[65536];
    for (;;) {
        // The pipe is drained before waiting for the child: a child with more output than the pipe
        // holds would block in write and never exit.
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output alone proves nothing, since a preprocessor can print part of the text and then fail.
    // In that case out keeps the partial text and the caller has to ignore it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "the preprocessor '" + args[0] + "' failed" +
              (WIFEXITED(status) ? " with exit status " + std::to_string(WEXITSTATUS(status))
                                 : std::string(" (killed by a signal)"));
        return false;
    }
    return true;
}

} // namespace

Result compileText(std::string_view text, const std::string &name, const std::string &baseDir,
                   std::uint16_t codepage) {
    Result r;
    Lexed lx;
    if (auto err = lex(text, name, lx)) {
        r.diagnostics = where(lx, err->loc) + ": error: " + err->message + "\n";
        return r;
    }
    Compiled c;
    if (auto err = parse(lx, baseDir, codepage, c)) {
        r.diagnostics = where(lx, err->loc) + ": error: " + err->message + "\n";
        return r;
    }
    // A resource may be defined once.
    std::vector<const Resource *> order;
    for (const auto &res : c.resources)
        order.push_back(&res);
    // Sorting pointers brings equal type and id side by side while c.resources keeps its order.
    // Stability keeps doubles in script order, so the error is placed at the later one and names
    // the earlier as first.
    std::stable_sort(order.begin(), order.end(), [](const Resource *a, const Resource *b) {
        return a->type != b->type ? a->type < b->type : a->id < b->id;
    });
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (order[i]->type == order[i - 1]->type && order[i]->id == order[i - 1]->id) {
            r.diagnostics = where(lx, order[i]->loc) + ": error: " + typeName(order[i]->type) +
                            " " + std::to_string(order[i]->id) + " defined twice (first at " +
                            where(lx, order[i - 1]->loc) + ")\n";
            return r;
        }
    }

    std::set<std::string> seen;
    auto addInput = [&](const std::string &path) {
        // Preprocessors use names such as <built-in> for text that comes from no file; a
        // dependency on one could not be met.
        if (path.empty() || path.front() == '<')
            return;
        std::string abs = absolute(path);
        // The set filters repeats while r.inputs keeps the order of first appearance.
        if (seen.insert(abs).second)
            r.inputs.push_back(abs);
    };
    for (const auto &f : lx.files)
        addInput(f.name);
    for (const auto &in : c.inputs)
        addInput(in);

    // What a module can carry: the blob with its header, entries and alignment padding.
    std::uint64_t total = sizeof(RESBLOBHEADER) + order.size() * sizeof(RESBLOBENTRY);
    // This repeats the padding of buildBlob in the same sorted order, so both must change
    // together. From a start of 48, sizes 5 and 3 give 53, then 56 + 3 = 59, and the final
    // rounding to 8 gives 64.
    for (const Resource *res : order)
        total = (total + 3) / 4 * 4 + res->bytes.size();
    total = (total + 7) / 8 * 8;
    if (total > RESBLOB_MAXSIZE) {
        r.diagnostics = name + ": error: the resources take " + std::to_string(total) +
                        " bytes, more than the " + std::to_string(RESBLOB_MAXSIZE >> 20) +
                        " MiB that a module carries\n";
        return r;
    }
    // The move leaves the pointers in order dangling, so from here on nothing but its size may be
    // used.
    r.blob = buildBlob(std::move(c.resources));
    std::vector<kymo::res::Entry> check;
    if (kymo::res::parseBlobs(r.blob, check) != kymo::res::Status::ok ||
        check.size() != order.size()) {
        r.diagnostics = name + ": error: internal error: the blob does not read back\n";
        r.blob.clear();
        return r;
    }
    r.ok = true;
    return r;
}

Result compileFile(const std::string &path, const Options &opts) {
    std::filesystem::path p(path);
    // A bare file name has no parent path, and "." stands in so that -I and the base directory are
    // not empty.
    std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    std::string text;
    if (opts.preprocess) {
        // A script's suffix is not one the compiler driver knows as C, hence -x c. Without -P the
        // line markers naming the source files stay in the text.
        std::vector<std::string> args{opts.cpp, "-E", "-x", "c", "-DRC_INVOKED"};
        for (const auto &d : opts.defines)
            args.push_back("-D" + d);
        for (const auto &i : opts.includeDirs)
            args.push_back("-I" + i);
        // The script's own directory comes after the configured ones, so these win when both hold
        // a header included with angle brackets.
        args.push_back("-I" + dir);
        args.push_back(path);
        std::string why;
        if (!runCapture(args, text, why)) {
            Result r;
            r.diagnostics = path + ": error: " + why + "\n";
            return r;
        }
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Result r;
            r.diagnostics = path + ": error: cannot read the script\n";
            return r;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    // The script's path serves as the name in messages, and its directory is the base passed on to
    // the parser.
    return compileText(text, path, dir, opts.codepage);
}

} // namespace kymorc
