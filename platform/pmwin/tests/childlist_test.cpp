// childlist_test.cpp: the children's z-order list (linked through the children) against a plain
// vector that searches, over a table of edits and a long run of random ones; and the z-order
// seen through the calls (QW_NEXT, QW_PREV, the enumeration, the SWP's window above) after
// random restacking of many siblings.
#include "../childlist.h"
#include "support.h"

#include <algorithm>
#include <random>
#include <vector>

using namespace pmwintest;

namespace {

// The links sit inside the node, so a node can be in only one list at a time through this member.
// The list hands out hwnd values when it is walked, which lets its order be compared directly with
// a vector of handles.
struct Node {
    HWND hwnd = 0;
    pmwin::ChildLinks<Node> siblings;
};
using List = pmwin::ChildList<Node>;

// The reference: top first, every look-up a search.
struct Model {
    std::vector<HWND> v;
    // Place 0 is the top and -1 means not in the list. The sibling above is at place - 1 and the
    // one below at place + 1.
    long PlaceOf(HWND h) const {
        auto it = std::find(v.begin(), v.end(), h);
        return it == v.end() ? -1 : long(it - v.begin());
    }
};

enum class Op { Top, Bottom, Below, Remove };
struct Edit {
    Op op;
    HWND h;
    HWND sibling; // Below only
};

// Nodes 1..kNodes; handle h is nodes[h - 1].
constexpr HWND kNodes = 40;
struct Fixture {
    // Makes 40 nodes, not a list holding one. The vector must not grow afterwards, because lists
    // point at its elements and at the links inside them.
    std::vector<Node> nodes{kNodes};
    Fixture() {
        for (HWND h = 1; h <= kNodes; ++h)
            nodes[h - 1].hwnd = h;
    }
    // The handle must be 1 to kNodes; 0 stands for "no sibling" in the edits and in the checks and
    // has no node.
    Node *operator[](HWND h) { return &nodes[h - 1]; }
};

// Makes the same edit on the list and on the model, and checks the list's success result where it
// has one. For the three adding edits the node must not be listed already: the model would simply
// hold it twice.
void Apply(List &list, Fixture &f, Model &m, const Edit &e) {
    switch (e.op) {
    case Op::Top:
        list.AddTop(f[e.h]);
        m.v.insert(m.v.begin(), e.h);
        break;
    case Op::Bottom:
        list.AddBottom(f[e.h]);
        m.v.push_back(e.h);
        break;
    case Op::Below: {
        // A sibling that is not listed makes AddBelow refuse and leaves both sides unchanged.
        // Otherwise the new node goes one place further down: 13 below 11 in 11, 10, 12 gives 11,
        // 13, 10, 12.
        const long at = m.PlaceOf(e.sibling);
        EXPECT_EQ(list.AddBelow(f[e.sibling], f[e.h]), at >= 0);
        if (at >= 0)
            m.v.insert(m.v.begin() + at + 1, e.h);
        break;
    }
    case Op::Remove: {
        const long at = m.PlaceOf(e.h);
        EXPECT_EQ(list.Remove(f[e.h]), at >= 0);
        if (at >= 0)
            m.v.erase(m.v.begin() + at);
        break;
    }
    }
}

// Everything the list answers, against the model, for every node (in the list or not).
void Check(const List &list, Fixture &f, const Model &m, size_t step) {
    ASSERT_EQ(list.TopFirst(), m.v) << "after edit " << step;
    ASSERT_EQ(std::vector<HWND>(list.rbegin(), list.rend()),
              std::vector<HWND>(m.v.rbegin(), m.v.rend()))
        << "after edit " << step;
    // Unlike rbegin above, this starts from end() and decrements, so it tests that the end
    // iterator can find its way back to the bottom node.
    ASSERT_EQ(std::vector<HWND>(std::make_reverse_iterator(list.end()),
                                std::make_reverse_iterator(list.begin())),
              std::vector<HWND>(m.v.rbegin(), m.v.rend()))
        << "stepping back from the end, after edit " << step;
    ASSERT_EQ(list.size(), m.v.size());
    ASSERT_EQ(list.empty(), m.v.empty());
    if (!m.v.empty()) {
        ASSERT_EQ(list.front(), m.v.front());
        ASSERT_EQ(list.back(), m.v.back());
        ASSERT_EQ(list.TopNode(), f[m.v.front()]);
    }
    for (HWND h = 1; h <= kNodes; ++h) {
        const long at = m.PlaceOf(h);
        ASSERT_EQ(list.Contains(f[h]), at >= 0) << "node " << h << " after edit " << step;
        // A node outside the list must have no neighbours: its place of -1 makes both expected
        // handles 0, so links left over from before a removal would show up here.
        const Node *above = list.Above(f[h]), *below = list.Below(f[h]);
        ASSERT_EQ(above ? above->hwnd : 0, at > 0 ? m.v[size_t(at - 1)] : 0) << "node " << h;
        ASSERT_EQ(below ? below->hwnd : 0,
                  at >= 0 && size_t(at + 1) < m.v.size() ? m.v[size_t(at + 1)] : 0)
            << "node " << h;
    }
}

TEST(PmwinChildList, TableOfEdits) {
    // The table covers refused edits (15 below the unlisted 39, removing 39, removing 17 twice),
    // removal at the top, in the middle and at the bottom, and emptying the list and filling it
    // again. It ends with 20, 21.
    static const Edit kEdits[] = {
        {Op::Top, 10, 0},    {Op::Top, 11, 0},    {Op::Bottom, 12, 0}, {Op::Below, 13, 11},
        {Op::Below, 14, 12}, {Op::Below, 15, 39}, {Op::Remove, 11, 0}, {Op::Remove, 12, 0},
        {Op::Remove, 39, 0}, {Op::Top, 16, 0},    {Op::Remove, 16, 0}, {Op::Below, 17, 13},
        {Op::Remove, 10, 0}, {Op::Remove, 13, 0}, {Op::Remove, 14, 0}, {Op::Remove, 17, 0},
        {Op::Remove, 17, 0}, {Op::Bottom, 18, 0}, {Op::Top, 19, 0},    {Op::Below, 20, 19},
        {Op::Below, 21, 18}, {Op::Remove, 19, 0}, {Op::Remove, 18, 0},
    };
    Fixture f;
    List list;
    Model m;
    Check(list, f, m, 0);
    for (size_t i = 0; i < std::size(kEdits); ++i) {
        Apply(list, f, m, kEdits[i]);
        Check(list, f, m, i + 1);
    }
}

TEST(PmwinChildList, RandomEditsMatchTheSearchingList) {
    // A fixed seed repeats the same edits on each run, so the step number in a failure message can
    // be reproduced.
    std::mt19937 rng(26);
    Fixture f;
    List list, other; // a node in another list is not this list's
    f[kNodes]->hwnd = kNodes;
    other.AddTop(f[kNodes]);
    Model m;
    for (size_t i = 0; i < 3000; ++i) {
        // Picks from 1 to 39; node 40 stays in the other list for the whole test.
        const HWND h = HWND(1 + rng() % (kNodes - 1));
        // A listed node is removed and an unlisted one added, which keeps Apply's rule that a node
        // is never added twice.
        Edit e{Op::Remove, h, 0};
        if (m.PlaceOf(h) < 0) {
            const unsigned kind = rng() % 3;
            e.op = kind == 0 ? Op::Top : kind == 1 ? Op::Bottom : Op::Below;
            // The sibling may be unlisted, or even h itself, which is not listed at this point;
            // AddBelow has to refuse both.
            e.sibling = HWND(1 + rng() % kNodes);
            if (e.sibling == kNodes) {
                EXPECT_FALSE(list.AddBelow(f[kNodes], f[h])) << "below a node of another list";
                continue;
            }
        }
        Apply(list, f, m, e);
        Check(list, f, m, i + 1);
        // A failed ASSERT inside Check returns only from Check, so the loop has to stop itself or
        // it would report the same damage at each later step.
        if (HasFatalFailure())
            return;
    }
    EXPECT_FALSE(list.Remove(f[kNodes]));
    EXPECT_TRUE(other.Contains(f[kNodes]));
}

using PmwinChildOrder = PmwinTest;

// Many siblings restacked at random through WinSetWindowPos: the calls see the same order as a
// list kept by hand.
TEST_F(PmwinChildOrder, RestackedSiblingsKeepTheirOrderThroughTheCalls) {
    HWND p = Make(0, 0, 200, 200);
    // New children come in at the top, so each one made goes to the front of the vector.
    std::vector<HWND> order; // top first
    for (int i = 0; i < 60; ++i)
        order.insert(order.begin(), Make(i, 0, 5, 5, p));
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        const HWND w = order[rng() % order.size()];
        const unsigned kind = rng() % 3;
        const HWND behind = kind == 0   ? HWND(HWND_TOP)
                            : kind == 1 ? HWND(HWND_BOTTOM)
                                        : order[rng() % order.size()];
        ASSERT_TRUE(WinSetWindowPos(w, behind, 0, 0, 0, 0, SWP_ZORDER));
        // The window is taken out before its new neighbour is looked up, so a window placed behind
        // itself is not found and falls into the branch for the top.
        order.erase(std::find(order.begin(), order.end(), w));
        auto below = std::find(order.begin(), order.end(), behind);
        // HWND_BOTTOM is not found among the siblings either, so it must be tested before the
        // not-found branch, which would send the window to the top.
        if (behind == HWND_BOTTOM)
            order.push_back(w);
        else if (behind == HWND_TOP || below == order.end())
            order.insert(order.begin(), w); // behind itself: to the top
        else
            order.insert(below + 1, w);
    }
    EXPECT_EQ(WinQueryWindow(p, QW_TOP), order.front());
    EXPECT_EQ(WinQueryWindow(p, QW_BOTTOM), order.back());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(WinQueryWindow(order[i], QW_NEXT), i + 1 < order.size() ? order[i + 1] : 0);
        EXPECT_EQ(WinQueryWindow(order[i], QW_PREV), i > 0 ? order[i - 1] : 0);
        SWP swp;
        ASSERT_TRUE(WinQueryWindowPos(order[i], &swp));
        // hwndInsertBehind names the sibling directly above; the topmost has none and reports
        // HWND_TOP.
        EXPECT_EQ(swp.hwndInsertBehind, i > 0 ? order[i - 1] : HWND(HWND_TOP)) << "place " << i;
    }
    std::vector<HWND> listed;
    HENUM e = WinBeginEnumWindows(p);
    for (HWND h; (h = WinGetNextWindow(e)) != NULLHANDLE;)
        listed.push_back(h);
    WinEndEnumWindows(e);
    EXPECT_EQ(listed, order);
    // Destroying every other one leaves the rest in order.
    std::vector<HWND> kept;
    // Destroys the odd places, 30 of the 60, so that each kept window has to be linked to the one
    // that was two places below it.
    for (size_t i = 0; i < order.size(); ++i)
        if (i % 2)
            ASSERT_TRUE(WinDestroyWindow(order[i]));
        else
            kept.push_back(order[i]);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(WinQueryWindow(kept[i], QW_NEXT), i + 1 < kept.size() ? kept[i + 1] : 0);
}

} // namespace
