// handles.h: a table that hands out 32-bit handles for objects, with a generation count so
// that a stale handle never names a newer object.
#pragma once

#include <os2.h>

#include <memory>
#include <vector>

namespace pmwin {

// Handle layout: tag bits | generation << 16 | index (1..65535). The tag keeps handles of
// different kinds apart and keeps every handle above the pseudo handles 1..5 of pmwin.h.
template <typename T> class HandleTable {
  public:
    HandleTable(ULONG tag, ULONG genMask) : tag_(tag), genMask_(genMask) {}

    // Stores obj and returns its handle; 0 when the table is full.
    ULONG Add(std::shared_ptr<T> obj) {
        size_t index = 0;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= 0xffff)
                return 0;
            slots_.push_back(Slot{});
            index = slots_.size(); // slot i holds index i + 1
        }
        Slot &slot = slots_[index - 1];
        slot.obj = std::move(obj);
        return tag_ | ((slot.gen & genMask_) << 16) | static_cast<ULONG>(index);
    }

    // The object of a live handle, or null.
    T *Get(ULONG handle) const {
        const Slot *slot = Find(handle);
        return slot ? slot->obj.get() : nullptr;
    }
    std::shared_ptr<T> Ref(ULONG handle) const {
        const Slot *slot = Find(handle);
        return slot ? slot->obj : nullptr;
    }

    // Frees the handle; the object lives on while others hold references to it.
    bool Remove(ULONG handle) {
        Slot *slot = const_cast<Slot *>(Find(handle));
        if (!slot)
            return false;
        slot->obj.reset();
        slot->gen = (slot->gen + 1) & genMask_;
        free_.push_back(handle & 0xffff);
        return true;
    }

    void Clear() {
        slots_.clear();
        free_.clear();
    }

    template <typename F> void ForEach(F &&f) const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].obj)
                f(tag_ | ((slots_[i].gen & genMask_) << 16) | static_cast<ULONG>(i + 1),
                  slots_[i].obj.get());
    }

  private:
    struct Slot {
        std::shared_ptr<T> obj;
        ULONG gen = 0;
    };
    const Slot *Find(ULONG handle) const {
        if ((handle & ~((genMask_ << 16) | 0xffffu)) != tag_)
            return nullptr;
        size_t index = handle & 0xffff;
        if (index == 0 || index > slots_.size())
            return nullptr;
        const Slot &slot = slots_[index - 1];
        if (!slot.obj || ((handle >> 16) & genMask_) != (slot.gen & genMask_))
            return nullptr;
        return &slot;
    }

    ULONG tag_;
    ULONG genMask_;
    std::vector<Slot> slots_;
    std::vector<size_t> free_;
};

} // namespace pmwin
