// resparse.h: bounded readers for a module's resources: the ELF section table (to find
// .os2res) and the resource blobs kymorc writes. Header-only: used by DosGetResource in
// libdoscalls, by kymorc to check its own output, and by the tests.
#pragma once

#include <os2/resources.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kymo::res {

enum class Status {
    ok,
    truncated,   // a record reaches past the end of the file or section
    malformed,   // values that contradict each other or the format
    unsupported, // a valid file of a kind not handled (big-endian ELF, say)
    tooLarge,    // above the documented caps
    notFound,    // no such section
    ioError,     // the reader could not read bytes that should be there
};

inline std::uint16_t rd16(const std::uint8_t *p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t rd32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t rd64(const std::uint8_t *p) {
    return static_cast<std::uint64_t>(rd32(p)) | (static_cast<std::uint64_t>(rd32(p + 4)) << 32);
}

// [off, off + len) lies inside [0, size), without overflow.
inline bool inside(std::uint64_t off, std::uint64_t len, std::uint64_t size) {
    return off <= size && len <= size - off;
}

struct Section {
    std::uint64_t offset = 0; // in the file
    std::uint64_t size = 0;
};

inline constexpr std::uint64_t kMaxSectionHeaders = 65535;
inline constexpr std::uint64_t kMaxNameTable = 1u << 20; // bytes of section names

// Finds the section called `name` in a little-endian ELF file of fileSize bytes.
// read(offset, span) fills the span from the file and returns false when it cannot; it is
// only asked for ranges inside the file.
template <class Read>
Status findElfSection(std::uint64_t fileSize, Read &&read, std::string_view name, Section &out) {
    std::uint8_t eh[64] = {};
    if (fileSize < 52)
        return Status::truncated;
    if (!read(0, std::span<std::uint8_t>(eh, fileSize < 64 ? 52 : 64)))
        return Status::ioError;
    if (std::memcmp(eh,
                    "\x7f"
                    "ELF",
                    4) != 0)
        return Status::malformed;
    const bool is64 = eh[4] == 2;
    if (eh[4] != 1 && eh[4] != 2)
        return Status::malformed;
    if (eh[5] != 1)
        return Status::unsupported; // big-endian
    if (is64 && fileSize < 64)
        return Status::truncated;
    std::uint64_t shoff = is64 ? rd64(eh + 0x28) : rd32(eh + 0x20);
    std::uint64_t shentsize = rd16(eh + (is64 ? 0x3A : 0x2E));
    std::uint64_t shnum = rd16(eh + (is64 ? 0x3C : 0x30));
    std::uint64_t shstrndx = rd16(eh + (is64 ? 0x3E : 0x32));
    const std::uint64_t minEnt = is64 ? 64 : 40;
    if (shoff == 0)
        return Status::notFound; // no section table
    if (shentsize < minEnt || shentsize > 1024)
        return Status::malformed;

    std::vector<std::uint8_t> sh(static_cast<std::size_t>(shentsize));
    auto header = [&](std::uint64_t i) -> Status {
        if (i > kMaxSectionHeaders)
            return Status::tooLarge;
        std::uint64_t at = shoff + i * shentsize; // both bounded: no overflow
        if (shoff > fileSize || !inside(shoff, (i + 1) * shentsize, fileSize))
            return Status::truncated;
        return read(at, std::span<std::uint8_t>(sh)) ? Status::ok : Status::ioError;
    };
    // Section count and name-table index above 0xFF00 live in section 0.
    if (shnum == 0 || shstrndx == 0xFFFF) {
        if (Status s = header(0); s != Status::ok)
            return s;
        if (shnum == 0)
            shnum = is64 ? rd64(sh.data() + 0x20) : rd32(sh.data() + 0x14);
        if (shstrndx == 0xFFFF)
            shstrndx = rd32(sh.data() + (is64 ? 0x28 : 0x18));
    }
    if (shnum > kMaxSectionHeaders)
        return Status::tooLarge;
    if (shnum == 0 || shstrndx >= shnum)
        return Status::malformed;
    if (!inside(shoff, shnum * shentsize, fileSize))
        return Status::truncated;

    struct Raw {
        std::uint32_t nameOff, type;
        std::uint64_t offset, size;
    };
    auto raw = [&](std::uint64_t i, Raw &r) -> Status {
        if (Status s = header(i); s != Status::ok)
            return s;
        const std::uint8_t *p = sh.data();
        r.nameOff = rd32(p);
        r.type = rd32(p + 4);
        r.offset = is64 ? rd64(p + 0x18) : rd32(p + 0x10);
        r.size = is64 ? rd64(p + 0x20) : rd32(p + 0x14);
        return Status::ok;
    };
    Raw strtab{};
    if (Status s = raw(shstrndx, strtab); s != Status::ok)
        return s;
    if (strtab.size > kMaxNameTable)
        return Status::tooLarge;
    if (!inside(strtab.offset, strtab.size, fileSize))
        return Status::truncated;
    std::vector<std::uint8_t> names(static_cast<std::size_t>(strtab.size));
    if (!names.empty() && !read(strtab.offset, std::span<std::uint8_t>(names)))
        return Status::ioError;

    for (std::uint64_t i = 1; i < shnum; ++i) {
        Raw r{};
        if (Status s = raw(i, r); s != Status::ok)
            return s;
        if (r.nameOff >= names.size())
            continue;
        const char *nm = reinterpret_cast<const char *>(names.data()) + r.nameOff;
        std::size_t maxLen = names.size() - r.nameOff;
        std::size_t len = strnlen(nm, maxLen);
        if (len == maxLen || std::string_view(nm, len) != name)
            continue;
        if (r.type == 8 /* SHT_NOBITS */)
            return Status::malformed;
        if (r.size > RESBLOB_MAXSIZE)
            return Status::tooLarge;
        if (!inside(r.offset, r.size, fileSize))
            return Status::truncated;
        out.offset = r.offset;
        out.size = r.size;
        return Status::ok;
    }
    return Status::notFound;
}

struct Entry {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t offset = 0; // from the start of the section
    std::uint32_t size = 0;
};

// Parses the blobs of a .os2res section (one or more, 8-byte aligned, zero padding between)
// into entries whose bytes lie inside the section. A (type, id) pair seen twice keeps its
// first entry.
inline Status parseBlobs(std::span<const std::uint8_t> sec, std::vector<Entry> &out) {
    out.clear();
    if (sec.size() > RESBLOB_MAXSIZE)
        return Status::tooLarge;
    std::uint64_t at = 0;
    while (at < sec.size()) {
        if (sec[at] == 0) { // padding between blobs
            ++at;
            continue;
        }
        if (at % 8 != 0)
            return Status::malformed;
        if (!inside(at, sizeof(RESBLOBHEADER), sec.size()))
            return Status::truncated;
        const std::uint8_t *h = sec.data() + at;
        if (std::memcmp(h, RESBLOB_MAGIC, 8) != 0)
            return Status::malformed;
        std::uint64_t count = rd32(h + 8);
        std::uint64_t cb = rd32(h + 12);
        if (!inside(at, cb, sec.size()))
            return Status::truncated;
        if (cb < sizeof(RESBLOBHEADER) ||
            count > (cb - sizeof(RESBLOBHEADER)) / sizeof(RESBLOBENTRY))
            return Status::malformed;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t *e = h + sizeof(RESBLOBHEADER) + i * sizeof(RESBLOBENTRY);
            Entry en{rd32(e), rd32(e + 4), rd32(e + 8), rd32(e + 12)};
            if (!inside(en.offset, en.size, cb))
                return Status::truncated;
            en.offset = static_cast<std::uint32_t>(at + en.offset);
            out.push_back(en);
        }
        at += cb;
    }
    // Sorted for lookup; stable, so that the first of two alike stays.
    auto less = [](const Entry &a, const Entry &b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    };
    std::stable_sort(out.begin(), out.end(), less);
    out.erase(std::unique(
                  out.begin(), out.end(),
                  [](const Entry &a, const Entry &b) { return a.type == b.type && a.id == b.id; }),
              out.end());
    return Status::ok;
}

// The entry of (type, id) in entries sorted by parseBlobs; null when there is none.
inline const Entry *findEntry(const std::vector<Entry> &entries, std::uint32_t type,
                              std::uint32_t id) {
    auto it =
        std::lower_bound(entries.begin(), entries.end(), std::pair(type, id),
                         [](const Entry &e, const std::pair<std::uint32_t, std::uint32_t> &k) {
                             return e.type != k.first ? e.type < k.first : e.id < k.second;
                         });
    if (it == entries.end() || it->type != type || it->id != id)
        return nullptr;
    return &*it;
}

} // namespace kymo::res
