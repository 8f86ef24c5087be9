// cmdline_fuzzer.cpp: libFuzzer target for kymobar's command line and the start that reads the
// files it names. The input is the argument list, arguments separated by NUL bytes. Options
// that parse are made absolute, and the bar file, scenario and scripts they name are read as a
// start reads them, in a scratch folder that holds what a careless command line may name: a
// bar file, a FIFO nobody writes, a link loop, a dangling link, a folder, a file above the
// 64 MiB cap, and the devices under /dev. Nothing may block (libFuzzer's -timeout), read past
// the cap, or accept a file that is not regular; only reading calls are made, never a write.
#include "barfile.h"
#include "options.h"
#include "safefile.h"
#include "scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The scratch folder, made once per fuzzing process; each input runs with it as the current
// folder, so that relative names land in it (and libFuzzer's own relative paths stay valid
// between inputs).
const std::string &ScratchDir() {
    static const std::string dir = "/dev/shm/kymo-cmdline-fuzz-" + std::to_string(getpid());
    return dir;
}

// The scratch folder's files, removed when the fuzzing process ends.
const char *const ScratchNames[] = {"bar", "fifo", "loop1", "loop2", "dangling", "big"};

void RemoveScratch() {
    for (const char *name : ScratchNames)
        unlink((ScratchDir() + "/" + name).c_str());
    rmdir((ScratchDir() + "/folder").c_str());
    rmdir(ScratchDir().c_str());
}

void MakeScratch() {
    static bool done = false;
    if (done)
        return;
    done = true;
    mkdir(ScratchDir().c_str(), 0700);
    std::atexit(RemoveScratch);
    if (chdir(ScratchDir().c_str()) != 0)
        std::abort();
    const std::string bar = "# a bar\nbarflags 1\nwidget RexxKymr WIDTH=10;SCRIPT=x%3D1;\n";
    int fd = open("bar", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        if (write(fd, bar.data(), bar.size()) < 0)
            std::abort();
        close(fd);
    }
    mkfifo("fifo", 0600);
    symlink("loop2", "loop1");
    symlink("loop1", "loop2");
    symlink("missing-target", "dangling");
    mkdir("folder", 0700);
    fd = open("big", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        if (ftruncate(fd, static_cast<off_t>(host::MaxInputFileBytes) + 1) != 0)
            std::abort();
        close(fd);
    }
}

// Reads `path` as the start reads a scenario or a script: a regular file within the cap, or
// a refusal that names the file.
void ReadAsStartDoes(const std::string &path) {
    std::string content, error;
    if (host::ReadRegularFile(path, content, error)) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            content.size() > host::MaxInputFileBytes)
            std::abort(); // only regular files within the cap are read
    } else if (error.find(path) == std::string::npos) {
        std::abort(); // a refusal names the file
    }
}

int Run(const uint8_t *data, size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 0)
        words.push_back(word);
    if (words.size() > 64)
        return 0;
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    host::Options o;
    std::string error;
    if (!host::ParseOptions(static_cast<int>(words.size()), argv.data(), o, error)) {
        if (error.empty())
            std::abort(); // a refused command line says why
        return 0;
    }
    host::MakePathsAbsolute(o);
    for (const std::string *path : {&o.bar, &o.snapshot, &o.log, &o.scenario, &o.exportDir})
        if (!path->empty() && (*path)[0] != '/' && !(path == &o.scenario && *path == "-"))
            std::abort(); // "-", standard input, is the one scenario that stays as given

    if (!o.bar.empty()) {
        host::BarFileData bar;
        if (!host::ReadBarFile(o.bar, bar, error) && error.empty())
            std::abort();
        std::string target;
        if (host::ResolveWriteTarget(o.bar, target, error) && (target.empty() || target[0] != '/'))
            std::abort(); // where a write would land: an absolute path
    }
    if (!o.scenario.empty() && o.scenario != "-") { // standard input is not the fuzzer's to read
        ReadAsStartDoes(o.scenario);
        std::string content;
        std::vector<host::Command> commands;
        if (host::ReadRegularFile(o.scenario, content, error))
            host::ParseScenario(content, commands, error);
    }
    for (const std::string &script : o.scripts)
        ReadAsStartDoes(script);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0)
        std::abort();
    MakeScratch();
    if (chdir(ScratchDir().c_str()) != 0)
        std::abort();
    int result = Run(data, size);
    if (fchdir(home) != 0)
        std::abort();
    close(home);
    return result;
}
