// handles.cpp: the handle tables of bitmaps, device contexts and presentation spaces.
#include "gpi.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gpi {
namespace {

// A handle is tag (4 bits) | generation (8 bits) | slot + 1 (20 bits): never 0, never
// HBM_ERROR/HDC_ERROR (-1), and a stale handle to a reused slot does not match.
constexpr ULONG kSlotBits = 20;
constexpr ULONG kSlotMask = (1u << kSlotBits) - 1;
constexpr ULONG kMaxSlots = kSlotMask - 1;

template <typename T, ULONG Tag> class Table {
  public:
    ULONG Add(std::unique_ptr<T> object) {
        // The lowest free slot; every slot below firstFree_ is taken.
        size_t slot = firstFree_;
        while (slot < entries_.size() && entries_[slot].object)
            ++slot;
        if (slot == entries_.size()) {
            if (entries_.size() >= kMaxSlots)
                return 0;
            entries_.emplace_back();
        }
        Entry &e = entries_[slot];
        firstFree_ = slot + 1;
        e.object = std::move(object);
        e.generation = (e.generation + 1) & 0xFF;
        return (Tag << 28) | (ULONG(e.generation) << kSlotBits) | ULONG(slot + 1);
    }
    T *Lookup(ULONG handle) const {
        const Entry *e = Find(handle);
        return e ? e->object.get() : nullptr;
    }
    void Remove(ULONG handle) {
        if (Entry *e = const_cast<Entry *>(Find(handle))) {
            e->object.reset();
            firstFree_ = std::min(firstFree_, size_t(e - entries_.data()));
        }
    }

  private:
    struct Entry {
        std::unique_ptr<T> object;
        ULONG generation = 0;
    };
    const Entry *Find(ULONG handle) const {
        if ((handle >> 28) != Tag)
            return nullptr;
        ULONG slot = (handle & kSlotMask);
        if (slot == 0 || slot > entries_.size())
            return nullptr;
        const Entry &e = entries_[slot - 1];
        if (!e.object || ((handle >> kSlotBits) & 0xFF) != e.generation)
            return nullptr;
        return &e;
    }
    std::vector<Entry> entries_;
    size_t firstFree_ = 0;
};

Table<Bitmap, 0x2> &Bitmaps() {
    static Table<Bitmap, 0x2> table;
    return table;
}
Table<DeviceContext, 0x4> &Dcs() {
    static Table<DeviceContext, 0x4> table;
    return table;
}
Table<PresentationSpace, 0x3> &Spaces() {
    static Table<PresentationSpace, 0x3> table;
    return table;
}

} // namespace

Bitmap *LookupBitmap(HBITMAP hbm) {
    return Bitmaps().Lookup(hbm);
}
DeviceContext *LookupDc(HDC hdc) {
    return Dcs().Lookup(hdc);
}
PresentationSpace *LookupPs(HPS hps) {
    return Spaces().Lookup(hps);
}
HBITMAP AddBitmap(std::unique_ptr<Bitmap> bitmap) {
    return Bitmaps().Add(std::move(bitmap));
}
HDC AddDc(std::unique_ptr<DeviceContext> dc) {
    return Dcs().Add(std::move(dc));
}
HPS AddPs(std::unique_ptr<PresentationSpace> ps) {
    return Spaces().Add(std::move(ps));
}
void RemoveBitmap(HBITMAP hbm) {
    Bitmaps().Remove(hbm);
}
void RemoveDc(HDC hdc) {
    Dcs().Remove(hdc);
}
void RemovePs(HPS hps) {
    Spaces().Remove(hps);
}

HDC DisplayDc() {
    static HDC display = [] {
        auto dc = std::make_unique<DeviceContext>();
        dc->kind = DcKind::Display;
        return AddDc(std::move(dc));
    }();
    return display;
}

bool TraceOn() {
    static const bool on = [] {
        const char *v = std::getenv("KYMO_TRACE");
        if (!v)
            return false;
        return std::strstr(v, "pmgpi") != nullptr || std::strstr(v, "all") != nullptr;
    }();
    return on;
}

void Trace(const char *format, ...) {
    if (!TraceOn())
        return;
    std::va_list args;
    va_start(args, format);
    std::fputs("pmgpi: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace gpi
