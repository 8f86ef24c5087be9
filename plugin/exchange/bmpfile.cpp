/* bmpfile.cpp: the bitmap file loader: reads an OS/2 bitmap file (single "BM" or array "BA"),
 * picks the array entry that suits the display and creates a bitmap for a presentation space.
 *
 * Sections: bounded reads; the information header check; array selection; creation; the file. */
#define INCL_DOSFILEMGR
#define INCL_GPIBITMAPS
#include "bmpfile.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace {

/* ---- Bounded reads ---------------------------------------------------------------------- */

/* The bytes read from the file. Every read checks its extent first: nothing outside them is
 * ever looked at, whatever the offsets in the file say. */
struct FileBytes {
    const BYTE *data;
    ULONG size;

    bool Contains(uint64_t offset, uint64_t length) const {
        return offset <= size && length <= size - offset;
    }
    bool U16(uint64_t offset, USHORT *out) const {
        if (!Contains(offset, 2))
            return false;
        *out = (USHORT)(data[offset] | (data[offset + 1] << 8));
        return true;
    }
    bool U32(uint64_t offset, ULONG *out) const {
        if (!Contains(offset, 4))
            return false;
        *out = (ULONG)data[offset] | ((ULONG)data[offset + 1] << 8) |
               ((ULONG)data[offset + 2] << 16) | ((ULONG)data[offset + 3] << 24);
        return true;
    }
};

constexpr USHORT kTypeBitmap = 0x4D42; /* "BM" */
constexpr USHORT kTypeArray = 0x4142;  /* "BA" */

/* Offsets inside one array header ("BA"), from its start. */
constexpr ULONG kArrayNext = 6;
constexpr ULONG kArrayDisplayWidth = 10;
constexpr ULONG kArrayDisplayHeight = 12;
constexpr ULONG kArrayHeaderLength = 14; /* what the walk reads of every header */
constexpr ULONG kEntryType = 14;
constexpr ULONG kEntryBits = 24;
constexpr ULONG kEntryInfo = 28;

/* Offsets of a single bitmap file ("BM"). */
constexpr ULONG kFileBits = 10;
constexpr ULONG kFileInfo = 14;

/* ---- The information header check -------------------------------------------------------- */

/* TRUE when the information header at ulInfo is one GpiCreateBitmap takes (12 bytes, or 16 to
 * 64) and when it, its colour table and every pel row it implies (uncompressed, from ulBits)
 * lie inside the data. GpiCreateBitmap is given no lengths, so this must hold before it is
 * called. Up to 8 bits per pel the colour table has cclrUsed entries when the header gives
 * that number, otherwise 2^bits; above 8 bits there is none. Entries are 3 bytes after a
 * 12-byte header and 4 bytes after the longer ones. */
bool BitmapInside(const FileBytes &file, ULONG ulInfo, ULONG ulBits) {
    ULONG cbFix;
    if (!file.U32(ulInfo, &cbFix) || !file.Contains(ulInfo, cbFix))
        return false;

    uint64_t cx, cy, entrySize;
    USHORT cPlanes = 0, cBitCount = 0;
    ULONG ulCompression = 0, cclrUsed = 0;
    if (cbFix == 12) {
        USHORT cx16 = 0, cy16 = 0;
        file.U16(ulInfo + 4, &cx16);
        file.U16(ulInfo + 6, &cy16);
        file.U16(ulInfo + 8, &cPlanes);
        file.U16(ulInfo + 10, &cBitCount);
        cx = cx16;
        cy = cy16;
        entrySize = 3;
    } else if (cbFix >= 16 && cbFix <= 64) {
        ULONG cx32 = 0, cy32 = 0;
        file.U32(ulInfo + 4, &cx32);
        file.U32(ulInfo + 8, &cy32);
        file.U16(ulInfo + 12, &cPlanes);
        file.U16(ulInfo + 14, &cBitCount);
        if (cbFix >= 20)
            file.U32(ulInfo + 16, &ulCompression);
        if (cbFix >= 36)
            file.U32(ulInfo + 32, &cclrUsed);
        cx = cx32;
        cy = cy32;
        entrySize = 4;
    } else {
        return false;
    }

    if (cx == 0 || cy == 0 || cx > RWGT_BITMAP_MAX_EXTENT || cy > RWGT_BITMAP_MAX_EXTENT)
        return false;
    if (cPlanes != 1 || cBitCount == 0 || cBitCount > 32)
        return false;
    /* Compressed pels have no length that GpiCreateBitmap could keep to. */
    if (ulCompression != BCA_UNCOMP)
        return false;

    uint64_t colours = cBitCount > 8 ? 0 : cclrUsed ? cclrUsed : (uint64_t)1 << cBitCount;
    if (!file.Contains((uint64_t)ulInfo + cbFix, colours * entrySize))
        return false;

    /* At most 32768 * 32 bits a row and 32768 rows: no overflow in 64 bits. */
    uint64_t rowBytes = ((cx * cBitCount + 31) / 32) * 4;
    return file.Contains(ulBits, rowBytes * cy);
}

/* ---- Array selection --------------------------------------------------------------------- */

struct DisplayCaps {
    LONG cx;
    LONG cy;
    LONG bitCount;
};

/* Display width, height and colour bits of hps's device (zero when they cannot be queried). */
DisplayCaps QueryDisplayCaps(HPS hps) {
    LONG alCaps[13] = {0};
    DevQueryCaps(GpiQueryDevice(hps), CAPS_HEIGHT, 13, alCaps);
    DisplayCaps caps;
    caps.cy = alCaps[CAPS_HEIGHT - CAPS_HEIGHT];
    caps.cx = alCaps[CAPS_WIDTH - CAPS_HEIGHT];
    caps.bitCount = alCaps[CAPS_COLOR_BITCOUNT - CAPS_HEIGHT];
    return caps;
}

/* One array entry as the selection sees it. */
struct ArrayEntry {
    USHORT cxDisplay;
    USHORT cyDisplay;
    USHORT cBitCount;
};

/* Reads the entry of the array header at ulHeader; FALSE when it is not usable: its bitmap
 * header is not "BM", its information header is neither 12 nor 64 bytes or does not lie
 * inside the data, or its width is 0. */
bool ReadArrayEntry(const FileBytes &file, ULONG ulHeader, ArrayEntry *pEntry) {
    uint64_t info = (uint64_t)ulHeader + kEntryInfo;
    USHORT usType;
    ULONG cbFix;
    if (!file.U16((uint64_t)ulHeader + kEntryType, &usType) || usType != kTypeBitmap)
        return false;
    if (!file.U32(info, &cbFix) || (cbFix != 12 && cbFix != 64) || !file.Contains(info, cbFix))
        return false;

    ULONG cx = 0;
    if (cbFix == 12) {
        USHORT cx16 = 0;
        file.U16(info + 4, &cx16);
        cx = cx16;
        file.U16(info + 10, &pEntry->cBitCount);
    } else {
        file.U32(info + 4, &cx);
        file.U16(info + 14, &pEntry->cBitCount);
    }
    if (cx == 0)
        return false;
    file.U16((uint64_t)ulHeader + kArrayDisplayWidth, &pEntry->cxDisplay);
    file.U16((uint64_t)ulHeader + kArrayDisplayHeight, &pEntry->cyDisplay);
    return true;
}

constexpr ULONG kNone = 0xFFFFFFFF;

/* Walks the chain of array headers from offset 0 and returns the offset of the header whose
 * entry suits the display best, or kNone when no entry is usable. The walk ends at a next
 * offset of 0, at a header that does not lie inside the data, at a header already walked (a
 * chain leading back) and after RWGT_BITMAP_MAX_ARRAY_ENTRIES headers. */
ULONG SelectArrayEntry(const FileBytes &file, const DisplayCaps &caps) {
    ULONG firstUsable = kNone;
    ULONG firstAny = kNone, lastAnyWithinBits = kNone;
    ULONG firstFit = kNone, lastFitWithinBits = kNone;

    static_assert(RWGT_BITMAP_MAX_ARRAY_ENTRIES <= 4096, "visited list lives on the stack");
    ULONG aulWalked[RWGT_BITMAP_MAX_ARRAY_ENTRIES];
    ULONG cWalked = 0;

    auto walkedBefore = [&](ULONG ulHeader) {
        for (ULONG i = 0; i < cWalked; i++)
            if (aulWalked[i] == ulHeader)
                return true;
        return false;
    };

    ULONG ulHeader = 0;
    while (file.Contains(ulHeader, kArrayHeaderLength) && cWalked < RWGT_BITMAP_MAX_ARRAY_ENTRIES &&
           !walkedBefore(ulHeader)) {
        aulWalked[cWalked++] = ulHeader;

        ArrayEntry entry{};
        if (ReadArrayEntry(file, ulHeader, &entry)) {
            bool withinBits = (LONG)entry.cBitCount <= caps.bitCount;
            if (firstUsable == kNone)
                firstUsable = ulHeader;
            if (entry.cxDisplay == 0 && entry.cyDisplay == 0) {
                if (firstAny == kNone)
                    firstAny = ulHeader;
                if (withinBits)
                    lastAnyWithinBits = ulHeader;
            } else if (caps.cx >= (LONG)entry.cxDisplay && caps.cy >= (LONG)entry.cyDisplay) {
                if (firstFit == kNone)
                    firstFit = ulHeader;
                if (withinBits)
                    lastFitWithinBits = ulHeader;
            }
        }

        ULONG ulNext = 0;
        if (!file.U32((uint64_t)ulHeader + kArrayNext, &ulNext) || ulNext == 0)
            break;
        ulHeader = ulNext;
    }

    for (ULONG choice : {lastFitWithinBits, firstFit, lastAnyWithinBits, firstAny, firstUsable})
        if (choice != kNone)
            return choice;
    return kNone;
}

/* ---- Creation ---------------------------------------------------------------------------- */

/* Creates the bitmap from the information header at ulInfo and the pels at ulBits (offsets
 * into the data), after checking that both lie inside it. */
APIRET CreateBitmap(PHBITMAP phbm, HPS hps, const FileBytes &file, ULONG ulInfo, ULONG ulBits) {
    if (!BitmapInside(file, ulInfo, ulBits))
        return ERROR_INVALID_DATA;
    /* GpiCreateBitmap only reads through these pointers. */
    BYTE *pbData = const_cast<BYTE *>(file.data);
    *phbm = GpiCreateBitmap(hps, (PBITMAPINFOHEADER2)(pbData + ulInfo), CBM_INIT, pbData + ulBits,
                            (PBITMAPINFO2)(pbData + ulInfo));
    return *phbm ? NO_ERROR : ERROR_INVALID_DATA;
}

} // namespace

APIRET RwgtCreateBitmapFromData(PHBITMAP phbm, HPS hps, const BYTE *pbData, ULONG cbData) {
    FileBytes file = {pbData, pbData ? cbData : 0};
    USHORT usType;
    /* Too short even for the two signature bytes: nothing that could be shown. */
    if (!file.U16(0, &usType))
        return ERROR_INVALID_DATA;

    if (usType == kTypeBitmap) {
        ULONG ulBits;
        if (!file.U32(kFileBits, &ulBits))
            return ERROR_INVALID_DATA;
        return CreateBitmap(phbm, hps, file, kFileInfo, ulBits);
    }
    if (usType == kTypeArray) {
        ULONG ulHeader = SelectArrayEntry(file, QueryDisplayCaps(hps));
        ULONG ulBits;
        if (ulHeader == kNone || !file.U32((uint64_t)ulHeader + kEntryBits, &ulBits))
            return ERROR_INVALID_DATA;
        return CreateBitmap(phbm, hps, file, ulHeader + kEntryInfo, ulBits);
    }
    /* Not a bitmap file: the caller shows its own picture instead. */
    return NO_ERROR;
}

/* ---- The file ---------------------------------------------------------------------------- */

APIRET RwgtLoadBitmapFile(PHBITMAP phbm, HPS hps, PCSZ pcszFileName) {
    if (!phbm || !hps || !pcszFileName)
        return ERROR_INVALID_PARAMETER;

    FILESTATUS3 fs3;
    APIRET rc = DosQueryPathInfo(pcszFileName, FIL_STANDARD, &fs3, sizeof fs3);
    if (rc != NO_ERROR)
        return rc;
    /* A file larger than any bitmap the display could show is not read at all. */
    if (fs3.cbFile > RWGT_BITMAP_MAX_FILE_SIZE)
        return NO_ERROR;

    HFILE hf = 0;
    ULONG ulAction = 0;
    rc = DosOpen(pcszFileName, &hf, &ulAction, 0, FILE_NORMAL,
                 OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                 OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT |
                     OPEN_FLAGS_FAIL_ON_ERROR,
                 NULL);
    if (rc != NO_ERROR)
        return rc;

    rc = DosQueryFileInfo(hf, FIL_STANDARD, &fs3, sizeof fs3);
    if (rc != NO_ERROR) {
        DosClose(hf);
        return rc;
    }

    /* The open file's size is the one read: it may have grown past the limit meanwhile. */
    if (fs3.cbFile > RWGT_BITMAP_MAX_FILE_SIZE) {
        DosClose(hf);
        return NO_ERROR;
    }

    /* One byte more than asked for when the file is empty, so that success is never null. */
    ULONG cbFile = fs3.cbFile;
    BYTE *pbData = (BYTE *)std::malloc(cbFile ? cbFile : 1);
    if (!pbData) {
        DosClose(hf);
        return ERROR_NOT_ENOUGH_MEMORY;
    }

    /* The file may have become shorter since its size was queried: only what was read counts. */
    ULONG cbRead = 0;
    rc = DosRead(hf, pbData, cbFile, &cbRead);
    if (rc == NO_ERROR)
        rc = RwgtCreateBitmapFromData(phbm, hps, pbData, cbRead <= cbFile ? cbRead : cbFile);

    std::free(pbData);
    DosClose(hf);
    return rc;
}
