// childlist.h: a window's children in z-order (the top child first), linked through the
// children themselves, so that adding, removing, restacking and finding a child's neighbours
// cost no search of its siblings.
#pragma once

#include <os2.h>

#include <cstddef>
#include <iterator>
#include <vector>

namespace pmwin {

// What each child keeps of its place: its neighbours and the list it is in.
template <typename Node> struct ChildLinks {
    Node *above = nullptr;
    Node *below = nullptr;
    const void *list = nullptr;
};

// Node has `HWND hwnd` and `ChildLinks<Node> siblings`. The list neither owns its nodes nor
// outlives them: a node leaves the list before it goes. Iteration yields the handles.
template <typename Node> class ChildList {
  public:
    ChildList() = default;
    ChildList(const ChildList &) = delete;
    ChildList &operator=(const ChildList &) = delete;

    // Down: from the top child towards the bottom; else upwards.
    template <bool Down> class Iterator {
      public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = HWND;
        using difference_type = std::ptrdiff_t;
        using pointer = const HWND *;
        using reference = HWND;
        Iterator() = default;
        Iterator(const ChildList *list, Node *at) : list_(list), at_(at) {}
        HWND operator*() const { return at_->hwnd; }
        Iterator &operator++() {
            at_ = Down ? at_->siblings.below : at_->siblings.above;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++*this;
            return was;
        }
        // From the end, the last node of this direction.
        Iterator &operator--() {
            if (!at_)
                at_ = Down ? list_->bottom_ : list_->top_;
            else
                at_ = Down ? at_->siblings.above : at_->siblings.below;
            return *this;
        }
        Iterator operator--(int) {
            Iterator was = *this;
            --*this;
            return was;
        }
        bool operator==(const Iterator &o) const { return at_ == o.at_; }

      private:
        const ChildList *list_ = nullptr;
        Node *at_ = nullptr;
    };
    using const_iterator = Iterator<true>;          // top first
    using const_reverse_iterator = Iterator<false>; // bottom first

    const_iterator begin() const { return {this, top_}; }
    const_iterator end() const { return {this, nullptr}; }
    const_reverse_iterator rbegin() const { return {this, bottom_}; }
    const_reverse_iterator rend() const { return {this, nullptr}; }
    bool empty() const { return top_ == nullptr; }
    size_t size() const { return size_; }
    HWND front() const { return top_->hwnd; } // the top child
    HWND back() const { return bottom_->hwnd; }
    Node *TopNode() const { return top_; }
    std::vector<HWND> TopFirst() const { return {begin(), end()}; }

    bool Contains(const Node *n) const { return n && n->siblings.list == this; }
    Node *Above(const Node *n) const { return Contains(n) ? n->siblings.above : nullptr; }
    Node *Below(const Node *n) const { return Contains(n) ? n->siblings.below : nullptr; }

    // n must be in no list.
    void AddTop(Node *n) { Link(n, nullptr, top_); }
    void AddBottom(Node *n) { Link(n, bottom_, nullptr); }
    // Just below `sibling`; false (and nothing added) when sibling is not in this list.
    bool AddBelow(Node *sibling, Node *n) {
        if (!Contains(sibling) || sibling == n)
            return false;
        Link(n, sibling, sibling->siblings.below);
        return true;
    }
    // Takes n out; false when it was not in this list.
    bool Remove(Node *n) {
        if (!Contains(n))
            return false;
        ChildLinks<Node> &l = n->siblings;
        (l.above ? l.above->siblings.below : top_) = l.below;
        (l.below ? l.below->siblings.above : bottom_) = l.above;
        l = ChildLinks<Node>{};
        --size_;
        return true;
    }

  private:
    void Link(Node *n, Node *above, Node *below) {
        n->siblings = ChildLinks<Node>{above, below, this};
        (above ? above->siblings.below : top_) = n;
        (below ? below->siblings.above : bottom_) = n;
        ++size_;
    }

    Node *top_ = nullptr;
    Node *bottom_ = nullptr;
    size_t size_ = 0;
};

} // namespace pmwin
