#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace vesk::detail {

template <class T> class IntrusiveList;

// A node's membership in one IntrusiveList; a node is in at most one list per hook.
template <class T> struct Hook {
    T* prev = nullptr;
    T* next = nullptr;
    IntrusiveList<T>* owner = nullptr;
};

// Ordered, duplicate-free list of nodes linked through a hook of theirs: O(1) append, removal and
// membership test, so collections never scan.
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

    // Appends the node, taking it out of any other list of the same hook; nothing when present.
    void push_back(T& node) {
        Hook<T>& h = hook_(node);
        if (h.owner == this)
            return;
        if (h.owner != nullptr)
            h.owner->erase(node);
        h.prev = tail_;
        h.next = nullptr;
        h.owner = this;
        (tail_ != nullptr ? hook_(*tail_).next : head_) = &node;
        tail_ = &node;
        ++size_;
    }

    // Moves a member to the end; used to restore a stored order.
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
        h = Hook<T>{};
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
    HookOf hook_;
    T* head_ = nullptr;
    T* tail_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vesk::detail
