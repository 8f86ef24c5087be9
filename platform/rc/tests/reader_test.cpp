// reader_test.cpp: the bounded readers behind DosGetResource: blobs (every truncation, bad
// fields, several blobs in one section) and ELF section tables built by hand.
#include "testutil.h"

#include <os2/resources.h>

#include <cstring>

using namespace rctest;
using kymo::res::Entry;
using kymo::res::Section;
using kymo::res::Status;

namespace {

// Feeds good and damaged input to parseBlobs() and findElfSection() and checks the exact status
// for each. The blobs come from the real compiler, and sampleBlob() gives one with two strings and
// a dialog; the ELF files around them are assembled by Elf::build(), whose fields can be changed
// one at a time. find() offers a file to the reader through a callback that refuses any range
// outside it. Cutting the input at each possible length shows that no shortened form is accepted.
Bytes sampleBlob() {
    auto r = compile("STRINGTABLE BEGIN 1 \"one\" 2 \"two\" END\n"
                     "DLGTEMPLATE 5 BEGIN DIALOG \"\", 5, 0, 0, 1, 1 BEGIN END END\n");
    EXPECT_TRUE(r.ok) << r.diagnostics;
    return r.blob;
}

TEST(RcReader, EveryTruncationOfABlobIsRefused) {
    const Bytes blob = sampleBlob();
    std::vector<Entry> entries;
    ASSERT_EQ(kymo::res::parseBlobs(blob, entries), Status::ok);
    ASSERT_EQ(entries.size(), 3u);
    // Starts at 1 because no bytes at all is valid input: it means no resources and leaves the
    // entry list empty, as checked below the loop.
    for (std::size_t n = 1; n < blob.size(); ++n) {
        Bytes part(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(kymo::res::parseBlobs(part, entries), Status::ok) << "length " << n;
    }
    EXPECT_EQ(kymo::res::parseBlobs(Bytes{}, entries), Status::ok);
    EXPECT_TRUE(entries.empty());
}

// Overwrites the 32-bit field at offset with value and names the status that must follow.
struct Corruption {
    const char *name;
    std::size_t offset;
    std::uint32_t value;
    Status expected;
};

TEST(RcReader, ContradictoryFieldsAreRefused) {
    const Bytes blob = sampleBlob();
    // The header takes 16 bytes and the first entry follows it, with its data offset at 8 and its
    // data size at 12. A range that reaches past the available bytes counts as truncated, while
    // fields that contradict the format, such as a total size of 8 for a 16-byte header, count as
    // malformed.
    const Corruption cases[] = {
        {"magic", 0, 0x12345678, Status::malformed},
        {"count beyond the blob", 8, 0x10000000, Status::malformed},
        {"size beyond the section", 12, 0x7FFFFFF8, Status::truncated},
        {"size below the header", 12, 8, Status::malformed},
        {"data offset beyond the blob", 16 + 8, 0xFFFFFFF0, Status::truncated},
        {"data size beyond the blob", 16 + 12, 0xFFFFFFFF, Status::truncated},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh copy, so only one field is wrong at a time.
        Bytes bad = blob;
        for (int i = 0; i < 4; ++i)
            bad[c.offset + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(c.value >> (8 * i));
        std::vector<Entry> entries;
        EXPECT_EQ(kymo::res::parseBlobs(bad, entries), c.expected) << c.name;
    }
}

TEST(RcReader, SeveralBlobsInOneSectionFirstDefinitionWins) {
    auto a = compile("STRINGTABLE BEGIN 1 \"first\" 2 \"a\" END");
    auto b = compile("STRINGTABLE BEGIN 1 \"second\" 3 \"b\" END");
    ASSERT_TRUE(a.ok && b.ok);
    Bytes sec = a.blob;
    sec.insert(sec.end(), 16, 0); // the linker's padding between inputs
    sec.insert(sec.end(), b.blob.begin(), b.blob.end());
    std::vector<Entry> entries;
    ASSERT_EQ(kymo::res::parseBlobs(sec, entries), Status::ok);
    // Four strings are defined but id 1 appears twice, so three entries remain, and the text
    // checked below comes from the first blob.
    ASSERT_EQ(entries.size(), 3u);
    const Entry *e = kymo::res::findEntry(entries, RT_STRING, 1);
    ASSERT_NE(e, nullptr);
    // Entry offsets count from the start of the section and not from the blob they came from, so
    // they can be added to sec.data() directly.
    EXPECT_STREQ(reinterpret_cast<const char *>(sec.data() + e->offset), "first");
    ASSERT_NE(kymo::res::findEntry(entries, RT_STRING, 3), nullptr);
    EXPECT_EQ(kymo::res::findEntry(entries, RT_STRING, 4), nullptr);
    EXPECT_EQ(kymo::res::findEntry(entries, RT_BITMAP, 1), nullptr);
    Bytes misplaced = a.blob;
    misplaced.push_back(0);
    misplaced.push_back(1); // not padding, and not at a multiple of 8
    EXPECT_EQ(kymo::res::parseBlobs(misplaced, entries), Status::malformed);
}

// A little-endian ELF64 file: header, section names, the .os2res bytes, then the section
// table {null, .shstrtab, .os2res}.
struct Elf {
    // The defaults describe a valid file: three section headers of 64 bytes each, with the names
    // in section 1. A test changes a single field to get one particular fault.
    std::uint16_t shentsize = 64, shnum = 3, shstrndx = 1;
    std::uint8_t cls = 2, data = 1;
    std::uint64_t shoffDelta = 0; // added to the real table offset
    // Added to the size that the section table states; the bytes in the file stay the same, so the
    // table then claims more than is there.
    std::uint64_t resSizeDelta = 0;
    std::uint32_t resType = 1; // SHT_PROGBITS

    Bytes build(const Bytes &payload) const {
        // A section refers to its name by its position in this string: the empty name is at 0,
        // \".shstrtab\" at 1 and \".os2res\" at 11. The last two numbers reappear in the section()
        // calls below, so a changed name means changing them too.
        static const char names[] = "\0.shstrtab\0.os2res";
        static_assert(sizeof(names) == 19, "section names with their NULs");
        Le f;
        f.raw(Bytes{0x7f, 'E', 'L', 'F', cls, data, 1, 0}).raw(Bytes(8, 0));
        f.u16(3).u16(62).u32(1);       // ET_DYN, x86-64, version
        f.u32(0).u32(0).u32(0).u32(0); // entry, phoff
        const std::uint64_t namesAt = 64, payloadAt = 64 + sizeof(names);
        // Rounds up to a multiple of 8, where the table is placed. A payload of 100 bytes ends at
        // 64 + 19 + 100 = 183, so the table starts at 184. The pad(8) after the payload must reach
        // the same position.
        const std::uint64_t shoff = (payloadAt + payload.size() + 7) / 8 * 8;
        f.u32(static_cast<std::uint32_t>(shoff + shoffDelta)).u32(0);
        f.u32(0).u16(64).u16(56).u16(0).u16(shentsize).u16(shnum).u16(shstrndx);
        static_assert(sizeof(std::uint64_t) == 8);
        // The names are expected at 64, directly behind the header, so a header of any other
        // length would shift everything after it.
        EXPECT_EQ(f.b.size(), 64u);
        f.raw(Bytes(names, names + sizeof(names)));
        f.raw(payload).pad(8);
        auto section = [&](std::uint32_t name, std::uint32_t type, std::uint64_t off,
                           std::uint64_t size) {
            f.u32(name).u32(type).u32(0).u32(0).u32(0).u32(0);
            f.u32(static_cast<std::uint32_t>(off)).u32(static_cast<std::uint32_t>(off >> 32));
            f.u32(static_cast<std::uint32_t>(size)).u32(static_cast<std::uint32_t>(size >> 32));
            f.u32(0).u32(0).u32(1).u32(0).u32(0).u32(0);
            // Fills an entry up to the stated size when that is above 64. A smaller value changes
            // only the header field, and the entries are still written at 64 bytes.
            for (std::size_t i = 64; i < shentsize; ++i)
                f.u8(0);
        };
        section(0, 0, 0, 0);
        section(1, 3, namesAt, sizeof(names));
        section(11, resType, payloadAt, payload.size() + resSizeDelta);
        return f.b;
    }
};

Status find(const Bytes &file, Section &sec) {
    auto read = [&file](std::uint64_t off, std::span<std::uint8_t> out) {
        if (off > file.size() || out.size() > file.size() - off)
            return false;
        std::memcpy(out.data(), file.data() + off, out.size());
        return true;
    };
    return kymo::res::findElfSection(file.size(), read, ".os2res", sec);
}

TEST(RcReader, ElfSectionIsFound) {
    const Bytes blob = sampleBlob();
    Bytes file = Elf{}.build(blob);
    Section sec;
    ASSERT_EQ(find(file, sec), Status::ok);
    // The size has to be right before the slice is taken, since the iterators below rely on it.
    ASSERT_EQ(sec.size, blob.size());
    EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(sec.offset),
                    file.begin() + static_cast<std::ptrdiff_t>(sec.offset + sec.size)),
              blob);
}

// Holds a complete file description, so each case builds its own file around the same blob.
struct ElfCase {
    const char *name;
    Elf elf;
    Status expected;
};

TEST(RcReader, MalformedElfFilesAreRefused) {
    const Bytes blob = sampleBlob();
    const ElfCase cases[] = {
        {"big-endian",
         [] {
             Elf e;
             e.data = 2;
             return e;
         }(),
         Status::unsupported},
        {"bad class",
         [] {
             Elf e;
             e.cls = 7;
             return e;
         }(),
         Status::malformed},
        {"entry size too small",
         [] {
             Elf e;
             // An ELF64 section header needs 64 bytes, so entries of 20 cannot hold the fields.
             e.shentsize = 20;
             return e;
         }(),
         Status::malformed},
        {"name table index out of range",
         [] {
             Elf e;
             // With three sections the highest index is 2, so 3 is the first one outside the
             // table.
             e.shstrndx = 3;
             return e;
         }(),
         Status::malformed},
        {"table beyond the file",
         [] {
             Elf e;
             // The table is only 192 bytes long and ends the file, so moving its start by 1000
             // puts it wholly outside.
             e.shoffDelta = 1000;
             return e;
         }(),
         Status::truncated},
        {"section beyond the file",
         [] {
             Elf e;
             e.resSizeDelta = 4096;
             return e;
         }(),
         Status::truncated},
        {"section without bytes",
         [] {
             Elf e;
             // Type 8 is SHT_NOBITS, a section that takes up no space in the file, so there would
             // be nothing to read at its offset.
             e.resType = 8;
             return e;
         }(),
         Status::malformed},
        {"no such section",
         [] {
             Elf e;
             // The entry for .os2res is still in the file, but the header counts only the first
             // two, so the search must stop before it.
             e.shnum = 2;
             return e;
         }(),
         Status::notFound},
        {"larger entries",
         [] {
             Elf e;
             // Larger entries are allowed: the reader has to step by the size given in the header,
             // because steps of 64 would land inside the padding.
             e.shentsize = 80;
             return e;
         }(),
         Status::ok},
    };
    for (const auto &c : cases) {
        Section sec;
        EXPECT_EQ(find(c.elf.build(blob), sec), c.expected) << c.name;
    }
    // Every truncation of a good file is refused without reading past its end.
    Bytes file = Elf{}.build(blob);
    // The section table lies at the very end, so even one missing byte cuts into its last entry,
    // the one for .os2res.
    for (std::size_t n = 0; n < file.size(); ++n) {
        Section sec;
        Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(find(part, sec), Status::ok) << "length " << n;
    }
}

} // namespace
