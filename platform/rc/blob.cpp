// blob.cpp: the outputs of kymorc: the .os2res blob, the assembler source that places it in
// a module, and the make-style dependency file.
#include "rc.h"

#include <os2/resources.h>

#include <algorithm>
#include <cstring>

namespace kymorc {
namespace {

// Stores v low byte first whatever the host's byte order. It overwrites bytes in place, so b must
// already reach at + 4.
void put32(Bytes &b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void padTo(Bytes &b, std::size_t align) {
    while (b.size() % align != 0)
        b.push_back(0);
}

} // namespace

Bytes buildBlob(std::vector<Resource> resources) {
    // Resources of equal type and id would keep script order here; compileText turns such doubles
    // away before it calls this.
    std::stable_sort(resources.begin(), resources.end(), [](const Resource &a, const Resource &b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    const std::size_t n = resources.size();
    // Header and entry table are reserved as zeros first, so data appended later lands behind them
    // and each entry can be filled in place.
    Bytes b(sizeof(RESBLOBHEADER) + n * sizeof(RESBLOBENTRY), 0);
    std::memcpy(b.data(), RESBLOB_MAGIC, 8);
    put32(b, 8, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // The entry's offset counts from the start of the blob and is taken after padding, while
        // its size leaves padding out: 5 bytes at offset 48 end at 53, and the next resource
        // starts at 56.
        padTo(b, 4);
        std::size_t e = sizeof(RESBLOBHEADER) + i * sizeof(RESBLOBENTRY);
        put32(b, e, resources[i].type);
        put32(b, e + 4, resources[i].id);
        put32(b, e + 8, static_cast<std::uint32_t>(b.size()));
        put32(b, e + 12, static_cast<std::uint32_t>(resources[i].bytes.size()));
        b.insert(b.end(), resources[i].bytes.begin(), resources[i].bytes.end());
    }
    padTo(b, 8); // so that blobs of several scripts can follow each other in the section
    // Written last, because the total includes the tail padding.
    put32(b, 12, static_cast<std::uint32_t>(b.size()));
    return b;
}

std::string assemblerSource(std::string_view blobPath) {
    std::string quoted;
    for (char c : blobPath) {
        // The path sits inside a quoted assembler string, so a"b must go out as a\"b.
        if (c == '\\' || c == '"')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return "# Resources compiled by kymorc, placed in the section .os2res of the module.\n"
           "\t.section .os2res,\"a\",@progbits\n"
           "\t.balign 8\n"
           "\t.incbin \"" +
           quoted +
           "\"\n"
           "\t.section .note.GNU-stack,\"\",@progbits\n";
}

std::string depfileText(std::string_view target, const std::vector<std::string> &inputs) {
    auto escape = [](std::string_view path) {
        std::string out;
        for (char c : path) {
            if (c == ' ' || c == '#')
                out.push_back('\\');
            if (c == '$')
                out.push_back('$');
            out.push_back(c);
        }
        return out;
    };
    std::string text = escape(target) + ":";
    for (const auto &in : inputs)
        text += " \\\n  " + escape(in);
    text += "\n";
    return text;
}

} // namespace kymorc
