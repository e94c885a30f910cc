/*
 * Keeps doubly linked lists threaded through the elements themselves, one list per slot of an
 * element's links_. Inserting holds them in sequence order while the place is near the tail, and
 * otherwise only clears the sorted flag. Sorting then restores the order, so it has to run before
 * a walk that relies on it.
 */
#include <rk/ixo/ModelElement.hpp>

#include <algorithm>
#include <vector>

namespace rk::ixo::detail {

Link& LinkAccess::link(ModelElementImpl& e, std::size_t slot) {
    return e.links_[slot];
}
const Link& LinkAccess::link(const ModelElementImpl& e, std::size_t slot) {
    return e.links_[slot];
}
std::uint64_t LinkAccess::sequence(const ModelElementImpl& e) {
    return e.seq_;
}

void LinkAccess::insert(ListHead& list, ModelElementImpl& e, std::size_t slot) {
    // A place near the end is found by walking back a few steps; farther back (an element from a
    // store, in the order it was asked for) it joins at the end and the list is sorted when walked.
    constexpr int kSteps = 8;
    ModelElementImpl* after = list.tail;
    // In a sorted list of 1 to 20 without 15, a new 15 passes five elements and lands after 14; a
    // new 5 in a list of 10 to 30 gives up at 22 and goes to the tail.
    for (int step = 0; after != nullptr && after->seq_ > e.seq_; ++step) {
        if (step == kSteps || !list.sorted) {
            after = list.tail;
            list.sorted = false;
            break;
        }
        after = after->links_[slot].prev;
    }
    Link& l = e.links_[slot];
    l.prev = after;
    // A null predecessor means the element becomes the head.
    l.next = after != nullptr ? after->links_[slot].next : list.head;
    (l.next != nullptr ? l.next->links_[slot].prev : list.tail) = &e;
    (after != nullptr ? after->links_[slot].next : list.head) = &e;
    ++list.count;
}

void LinkAccess::sort(ListHead& list, std::size_t slot) {
    if (list.sorted)
        return;
    // Collected first, as relinking overwrites the next pointers this walk follows.
    std::vector<ModelElementImpl*> nodes;
    nodes.reserve(list.count);
    for (ModelElementImpl* e = list.head; e != nullptr; e = e->links_[slot].next)
        nodes.push_back(e);
    std::sort(nodes.begin(), nodes.end(),
              [](const ModelElementImpl* a, const ModelElementImpl* b) { return a->seq_ < b->seq_; });
    ModelElementImpl* prev = nullptr;
    for (ModelElementImpl* e : nodes) {
        e->links_[slot].prev = prev;
        // Stays null on the last element, which ends the list.
        e->links_[slot].next = nullptr;
        (prev != nullptr ? prev->links_[slot].next : list.head) = e;
        prev = e;
    }
    list.tail = prev;
    list.sorted = true;
}

void LinkAccess::unlink(ListHead& list, ModelElementImpl& e, std::size_t slot) {
    Link& l = e.links_[slot];
    (l.prev != nullptr ? l.prev->links_[slot].next : list.head) = l.next;
    (l.next != nullptr ? l.next->links_[slot].prev : list.tail) = l.prev;
    l = Link{};
    // An empty list counts as sorted, so later inserts look for their place again.
    if (--list.count == 0)
        list.sorted = true;
}

} // namespace rk::ixo::detail
