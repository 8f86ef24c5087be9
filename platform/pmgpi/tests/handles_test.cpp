// handles_test.cpp: the handle table hands out the lowest free slot, a new generation at each
// reuse of a slot, and never matches a freed or stale handle; checked against a table that
// searches, over a long run of random adds and removes.
#include <os2.h>

#include "gpi.h" // the records first, then their handle tables

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

struct Thing {
    int id;
};
using Things = gpi::Table<Thing, 0x5>;

TEST(PmgpiHandleTable, LowestFreeSlotAndNewGenerationAtReuse) {
    Things table;
    std::vector<bool> taken;       // by slot
    std::vector<ULONG> generation; // by slot: the last one handed out
    std::map<ULONG, int> live;     // handle -> id
    std::vector<ULONG> dead;       // freed handles
    std::mt19937 rng(26);
    int next = 0;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 5 < 3) {
            size_t slot = 0;
            while (slot < taken.size() && taken[slot])
                ++slot;
            if (slot == taken.size()) {
                taken.push_back(false);
                generation.push_back(0);
            }
            taken[slot] = true;
            generation[slot] = (generation[slot] + 1) & 0xFF;
            const ULONG want =
                (0x5u << 28) | (generation[slot] << gpi::kSlotBits) | ULONG(slot + 1);
            const ULONG h = table.Add(std::make_unique<Thing>(Thing{next}));
            ASSERT_EQ(h, want) << "step " << step;
            live[h] = next++;
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            const ULONG h = it->first;
            table.Remove(h);
            table.Remove(h); // a second time changes nothing
            taken[(h & gpi::kSlotMask) - 1] = false;
            dead.push_back(h);
            live.erase(it);
        }
        if (step % 97 == 0) {
            for (auto [h, id] : live) {
                const Thing *t = table.Lookup(h);
                ASSERT_TRUE(t != nullptr) << "step " << step;
                ASSERT_EQ(t->id, id);
            }
            for (ULONG h : dead) {
                if (!live.count(h)) {
                    ASSERT_EQ(table.Lookup(h), nullptr) << "a freed handle, step " << step;
                }
            }
        }
    }
    EXPECT_EQ(table.Lookup(0), nullptr);
    EXPECT_EQ(table.Lookup(0xFFFFFFFFu), nullptr);
}

} // namespace
