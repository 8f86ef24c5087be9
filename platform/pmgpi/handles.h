// handles.h: the handle tables of bitmaps, device contexts and presentation spaces; the
// look-ups are inline, since every GPI call starts with one. Included by gpi.h after the
// records the tables hold.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace gpi {

// A handle is tag (4 bits) | generation (8 bits) | slot + 1 (20 bits): never 0, never
// HBM_ERROR/HDC_ERROR (-1), and a stale handle to a reused slot does not match.
constexpr ULONG kSlotBits = 20;
constexpr ULONG kSlotMask = (1u << kSlotBits) - 1;
constexpr ULONG kMaxSlots = kSlotMask - 1;

template <typename T, ULONG Tag> class Table {
  public:
    constexpr Table() = default;
    ULONG Add(std::unique_ptr<T> object) {
        // The lowest free slot, else a new one at the end.
        size_t slot = entries_.size();
        if (!free_.empty()) {
            std::pop_heap(free_.begin(), free_.end(), std::greater<>());
            slot = free_.back();
            free_.pop_back();
        } else {
            if (entries_.size() >= kMaxSlots)
                return 0;
            entries_.emplace_back();
        }
        Entry &e = entries_[slot];
        e.object = std::move(object);
        e.generation = (e.generation + 1) & 0xFF;
        e.handle = (Tag << 28) | (ULONG(e.generation) << kSlotBits) | ULONG(slot + 1);
        return e.handle;
    }
    // Every GPI call looks its space up: one bounds check and one comparison of the whole
    // handle (tag, generation and slot), which a free slot (handle 0) never matches.
    T *Lookup(ULONG handle) const {
        const size_t slot = size_t(handle & kSlotMask) - 1; // slot 0 wraps and fails the test
        if (slot >= entries_.size())
            return nullptr;
        const Entry &e = entries_[slot];
        return e.handle == handle ? e.object.get() : nullptr;
    }
    void Remove(ULONG handle) {
        const size_t slot = size_t(handle & kSlotMask) - 1;
        if (slot >= entries_.size() || entries_[slot].handle != handle)
            return;
        Entry &e = entries_[slot];
        e.object.reset();
        e.handle = 0;
        free_.push_back(slot);
        std::push_heap(free_.begin(), free_.end(), std::greater<>());
    }

  private:
    struct Entry {
        std::unique_ptr<T> object;
        ULONG generation = 0;
        ULONG handle = 0; // while the slot holds an object; 0 when it is free
    };
    std::vector<Entry> entries_;
    std::vector<size_t> free_; // the free slots below entries_.size(), a heap by lowest slot
};

// The tables are built before any code runs and never torn down: an object released by
// another library's exit code still finds its table, and no call pays for a guard of a
// function-local static.
template <typename T> union Lasting {
    constexpr Lasting() : value() {}
    ~Lasting() {}
    T value;
};
using BitmapTable = Table<Bitmap, 0x2>;
using DcTable = Table<DeviceContext, 0x4>;
using SpaceTable = Table<PresentationSpace, 0x3>;
extern Lasting<BitmapTable> bitmapTable;
extern Lasting<DcTable> dcTable;
extern Lasting<SpaceTable> spaceTable;

inline Bitmap *LookupBitmap(HBITMAP hbm) {
    return bitmapTable.value.Lookup(hbm);
}
inline DeviceContext *LookupDc(HDC hdc) {
    return dcTable.value.Lookup(hdc);
}
inline PresentationSpace *LookupPs(HPS hps) {
    return spaceTable.value.Lookup(hps);
}

} // namespace gpi
