#include <rk/ixo/ModelElement.hpp>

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
    // Walk back from the tail to the element's place; new elements go straight to the end.
    ModelElementImpl* after = list.tail;
    while (after != nullptr && after->seq_ > e.seq_)
        after = after->links_[slot].prev;
    Link& l = e.links_[slot];
    l.prev = after;
    l.next = after != nullptr ? after->links_[slot].next : list.head;
    if (l.next != nullptr)
        l.next->links_[slot].prev = &e;
    else
        list.tail = &e;
    if (after != nullptr)
        after->links_[slot].next = &e;
    else
        list.head = &e;
    ++list.count;
}

void LinkAccess::unlink(ListHead& list, ModelElementImpl& e, std::size_t slot) {
    Link& l = e.links_[slot];
    (l.prev != nullptr ? l.prev->links_[slot].next : list.head) = l.next;
    (l.next != nullptr ? l.next->links_[slot].prev : list.tail) = l.prev;
    l = Link{};
    --list.count;
}

} // namespace rk::ixo::detail
