#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace vesk::detail {

template <class T> class IntrusiveList;

// A node's membership in one IntrusiveList; a node is in at most one list per hook. The order key
// places it in the list, and outlives a membership so that a store can keep it.
template <class T> struct Hook {
    T* prev = nullptr;
    T* next = nullptr;
    IntrusiveList<T>* owner = nullptr;
    std::uint64_t order = 0;
};

// Ordered, duplicate-free list of nodes linked through a hook of theirs, in ascending order keys:
// O(1) append, removal and membership test, so collections never scan.
template <class T> class IntrusiveList {
public:
    using HookOf = Hook<T>& (*)(T&);

    explicit IntrusiveList(HookOf hook) : hook_(hook) {}
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;
    ~IntrusiveList() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* front() const { return head_; }
    T* back() const { return tail_; }
    bool contains(T& node) const { return hook_(node).owner == this; }

    // Appends the node with the next order key, taking it out of any other list of the same hook;
    // nothing when present.
    void push_back(T& node) {
        Hook<T>& h = hook_(node);
        if (h.owner == this)
            return;
        if (h.owner != nullptr)
            h.owner->erase(node);
        h.order = (tail_ != nullptr ? hook_(*tail_).order : 0) + 1;
        link(node, tail_);
    }

    // Gives a node another order key, in this list or, when it is in none, for the list it joins
    // next through place.
    void reorder(T& node, std::uint64_t order) {
        const bool member = erase(node);
        hook_(node).order = order;
        if (member)
            place(node);
    }

    // Inserts the node by its order key, from the back: a node with the largest key is O(1).
    void place(T& node) {
        Hook<T>& h = hook_(node);
        if (h.owner == this)
            return;
        if (h.owner != nullptr)
            h.owner->erase(node);
        T* after = tail_;
        while (after != nullptr && hook_(*after).order > h.order)
            after = hook_(*after).prev;
        link(node, after);
    }

    // Moves a member to the end with the next order key; used to restore a saved order.
    void moveToBack(T& node) {
        if (!contains(node))
            return;
        erase(node);
        push_back(node);
    }

    bool erase(T& node) {
        Hook<T>& h = hook_(node);
        if (h.owner != this)
            return false;
        (h.prev != nullptr ? hook_(*h.prev).next : head_) = h.next;
        (h.next != nullptr ? hook_(*h.next).prev : tail_) = h.prev;
        h.prev = h.next = nullptr;
        h.owner = nullptr;
        --size_;
        return true;
    }

    void clear() {
        while (head_ != nullptr)
            erase(*head_);
    }

    T* next(const T& node) const { return hook_(const_cast<T&>(node)).next; }

    std::vector<T*> nodes() const {
        std::vector<T*> out;
        out.reserve(size_);
        for (T* n = head_; n != nullptr; n = hook_(*n).next)
            out.push_back(n);
        return out;
    }

private:
    // Links the node after `after` (null: at the front).
    void link(T& node, T* after) {
        Hook<T>& h = hook_(node);
        h.prev = after;
        h.next = after != nullptr ? hook_(*after).next : head_;
        h.owner = this;
        (h.next != nullptr ? hook_(*h.next).prev : tail_) = &node;
        (after != nullptr ? hook_(*after).next : head_) = &node;
        ++size_;
    }

    HookOf hook_;
    T* head_ = nullptr;
    T* tail_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vesk::detail
