// safefile.h: reading and replacing the bar's files without damaging anything: only regular
// files are read (opened without blocking, so a FIFO never stalls the bar, and capped in size)
// and replaced; a replacement is written into a temporary file made exclusively beside the
// final file (never a planted link), synced through its own descriptor, given the old file's
// mode and group, and renamed over it. A link is written through to its final target; a file
// with several hard links is rewritten in place so that its links stay one file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace host {

// The most a bar file, scenario or script file may hold.
constexpr size_t MaxInputFileBytes = size_t(64) << 20;

// Reads the regular file `path` whole. Anything else (a folder, FIFO, device, socket) or a file
// above `limit` bytes is refused with a message naming the file.
bool ReadRegularFile(const std::string &path, std::string &content, std::string &error,
                     size_t limit = MaxInputFileBytes);

// Reads standard input to its end (what `--scenario -` names: a stream the user chose to
// give), refusing more than `limit` bytes.
bool ReadStandardInput(std::string &content, std::string &error, size_t limit = MaxInputFileBytes);

// `path` made absolute against the current folder, without touching the file system (empty
// stays empty).
std::string AbsolutePath(const std::string &path);

// Where a write of `path` lands: `path` with every symbolic link on its way and at its end
// followed, also one whose target does not exist yet (its folder must). False with a message
// when its folder is missing or the links loop.
bool ResolveWriteTarget(const std::string &path, std::string &target, std::string &error);

enum class ReplaceStatus {
    Done,
    ReadOnly, // the file or its folder may not be written by this user: nothing changed
    Failed,   // anything else; nothing changed but a temporary file that is removed again
};

// Writes the file's new content to `fd` from its start (the descriptor of the temporary file,
// or of the file itself when it is rewritten in place); false with a message on failure.
using FileContentWriter = std::function<bool(int fd, std::string &error)>;

struct ReplaceOptions {
    unsigned newMode = 0666; // a new file's mode, less the process's umask
    // false: a user's file: written through a link to its target, its mode, owner and group
    // kept, rewritten in place when hard-linked. true: the bar's own output (the export's
    // files): the name itself gets a new file, whatever was there (a link too) is replaced.
    bool replaceName = false;
    // What the file is to the bar, for messages: "cannot write the ROLE PATH: reason" (empty:
    // "cannot write 'PATH': reason").
    std::string role;
};

// Replaces the file at `path` (see above) with what `write` produces.
ReplaceStatus ReplaceFile(const std::string &path, const FileContentWriter &write,
                          std::string &error, const ReplaceOptions &options = {});
ReplaceStatus ReplaceFileText(const std::string &path, const std::string &text, std::string &error,
                              const ReplaceOptions &options = {});

// Whether `path` could be replaced now: it is a regular file or missing (also through links),
// not read-only, and a temporary file can be made beside it (made and removed again).
ReplaceStatus CheckReplaceable(const std::string &path, std::string &error,
                               const ReplaceOptions &options = {});

// A new temporary file of mode 0600 in `folder`, named `prefix` and a random suffix, made with
// O_CREAT|O_EXCL|O_NOFOLLOW (another name is drawn while one exists). Its descriptor, or -1
// with errno set; `name` gets its full path.
int CreateTempFile(const std::string &folder, const std::string &prefix, std::string &name);

// Writes all of `text` to `fd`; false with errno set.
bool WriteAll(int fd, const char *data, size_t size);

} // namespace host
