// resource.cpp: DosGetResource, DosQueryResourceSize and DosFreeResource: resources are read
// once per module from the .os2res section of its ELF file and kept for the process's life.
#include "internal.h"
#include "modules.h"

#include "../rc/resparse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kymo::doscalls {
namespace {

// The resources of one module file. Never freed while the process runs: the addresses that
// DosGetResource hands out stay valid, as the bytes of a loaded module do on OS/2.
struct ResourceTable {
    HMODULE hmod = 0;
    std::string path;
    std::vector<std::uint8_t> section;
    std::vector<res::Entry> entries;
};

std::mutex g_mutex;
std::vector<std::unique_ptr<ResourceTable>> g_tables; // newest last; older ones stay readable

APIRET StatusToError(res::Status s) {
    switch (s) {
    case res::Status::ok:
        return NO_ERROR;
    case res::Status::notFound:
        return ERROR_RESOURCE_NOT_FOUND; // no resources at all
    case res::Status::tooLarge:
        return ERROR_NOT_ENOUGH_MEMORY;
    case res::Status::ioError:
        return ERROR_READ_FAULT;
    default:
        return ERROR_BAD_EXE_FORMAT;
    }
}

class File {
  public:
    explicit File(const std::string &path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0)
            close(fd_);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    int fd() const { return fd_; }

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const {
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n =
                pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
};

// Reads the resource table of a module file; a file without .os2res gives an empty table.
APIRET LoadTable(const std::string &path, ResourceTable &table) {
    File file(path);
    if (file.fd() < 0) {
        const int err = errno;
        return err == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(err, ERROR_ACCESS_DENIED);
    }
    struct stat st;
    if (fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return ERROR_BAD_EXE_FORMAT;
    auto reader = [&file](std::uint64_t off, std::span<std::uint8_t> out) {
        return file.read(off, out);
    };
    res::Section sec;
    res::Status s =
        res::findElfSection(static_cast<std::uint64_t>(st.st_size), reader, ".os2res", sec);
    if (s == res::Status::notFound)
        return NO_ERROR;
    if (s != res::Status::ok)
        return StatusToError(s);
    try {
        table.section.resize(static_cast<std::size_t>(sec.size));
    } catch (const std::bad_alloc &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (sec.size != 0 && !file.read(sec.offset, table.section))
        return ERROR_READ_FAULT;
    return StatusToError(res::parseBlobs(table.section, table.entries));
}

// The resource table of hmod, read at its first use. Called with g_mutex held.
APIRET TableOf(HMODULE hmod, const ResourceTable *&out) {
    ModuleView view;
    if (!QueryModule(hmod, view))
        return ERROR_INVALID_HANDLE;
    for (auto it = g_tables.rbegin(); it != g_tables.rend(); ++it) {
        // The path guards against a handle that now names another module.
        if ((*it)->hmod == hmod && (*it)->path == view.path) {
            out = it->get();
            return NO_ERROR;
        }
    }
    auto table = std::make_unique<ResourceTable>();
    table->hmod = hmod;
    table->path = view.path;
    if (APIRET rc = LoadTable(view.path, *table); rc != NO_ERROR) {
        Trace("resources of %s: error %u", view.path.c_str(), static_cast<unsigned>(rc));
        return rc;
    }
    Trace("resources of %s: %zu", view.path.c_str(), table->entries.size());
    out = table.get();
    g_tables.push_back(std::move(table));
    return NO_ERROR;
}

APIRET Find(HMODULE hmod, ULONG idType, ULONG idName, const std::uint8_t *&bytes, ULONG &size) {
    std::lock_guard lock(g_mutex);
    const ResourceTable *table = nullptr;
    if (APIRET rc = TableOf(hmod, table); rc != NO_ERROR)
        return rc;
    const res::Entry *e = res::findEntry(table->entries, idType, idName);
    if (!e)
        return ERROR_RESOURCE_NOT_FOUND;
    bytes = table->section.data() + e->offset;
    size = e->size;
    return NO_ERROR;
}

} // namespace
} // namespace kymo::doscalls

using namespace kymo::doscalls;

OS2_API APIRET APIENTRY DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb) {
    if (!ppb)
        return ERROR_INVALID_PARAMETER;
    const std::uint8_t *bytes = nullptr;
    ULONG size = 0;
    APIRET rc = Find(hmod, idType, idName, bytes, size);
    Trace("DosGetResource(%08X, %u, %u) -> %u", static_cast<unsigned>(hmod),
          static_cast<unsigned>(idType), static_cast<unsigned>(idName), static_cast<unsigned>(rc));
    if (rc != NO_ERROR)
        return rc;
    *ppb = const_cast<std::uint8_t *>(bytes);
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName,
                                             PULONG pulSize) {
    if (!pulSize)
        return ERROR_INVALID_PARAMETER;
    const std::uint8_t *bytes = nullptr;
    ULONG size = 0;
    APIRET rc = Find(hmod, idType, idName, bytes, size);
    if (rc != NO_ERROR)
        return rc;
    *pulSize = size;
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosFreeResource(PVOID pb) {
    if (!pb)
        return ERROR_INVALID_ADDRESS;
    std::lock_guard lock(g_mutex);
    for (const auto &t : g_tables)
        for (const auto &e : t->entries)
            if (t->section.data() + e.offset == static_cast<const std::uint8_t *>(pb))
                return NO_ERROR; // the bytes belong to the module's table
    return ERROR_INVALID_ADDRESS;
}
