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
    Link& l = e.links_[slot];
    l.prev = list.tail;
    l.next = nullptr;
    if (list.tail != nullptr) {
        if (list.tail->seq_ > e.seq_)
            list.sorted = false;
        list.tail->links_[slot].next = &e;
    } else {
        list.head = &e;
    }
    list.tail = &e;
    ++list.count;
}

void LinkAccess::sort(ListHead& list, std::size_t slot) {
    if (list.sorted)
        return;
    std::vector<ModelElementImpl*> nodes;
    nodes.reserve(list.count);
    for (ModelElementImpl* e = list.head; e != nullptr; e = e->links_[slot].next)
        nodes.push_back(e);
    std::sort(nodes.begin(), nodes.end(),
              [](const ModelElementImpl* a, const ModelElementImpl* b) { return a->seq_ < b->seq_; });
    ModelElementImpl* prev = nullptr;
    for (ModelElementImpl* e : nodes) {
        e->links_[slot].prev = prev;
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
    if (--list.count == 0)
        list.sorted = true;
}

} // namespace rk::ixo::detail
