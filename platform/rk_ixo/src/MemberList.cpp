#include <rk/ixo/ModelElement.hpp>

#include <algorithm>
#include <cassert>

namespace rk::ixo::detail {

void ListAccess::insert(MemberList& list, ModelElementImpl& e, std::size_t slot) {
    auto& m = list.members;
    // A place near the end is found by looking back a few places; farther back (an element from a
    // store, in the order it was asked for) it joins at the end and the list is sorted when walked.
    constexpr std::size_t kSteps = 8;
    std::size_t at = m.size();
    if (list.sorted)
        while (at > 0 && (m[at - 1] == nullptr || m[at - 1]->seq_ > e.seq_)) {
            if (m.size() - at == kSteps) {
                at = m.size();
                list.sorted = false;
                break;
            }
            --at;
        }
    if (at == m.size()) {
        e.places_[slot] = static_cast<std::uint32_t>(m.size());
        m.push_back(&e);
    } else {
        m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), &e);
        for (std::size_t i = at; i < m.size(); ++i)
            if (m[i] != nullptr)
                m[i]->places_[slot] = static_cast<std::uint32_t>(i);
        ++list.generation;
    }
    ++list.count;
}

void ListAccess::remove(MemberList& list, ModelElementImpl& e, std::size_t slot) {
    assert(e.places_[slot] < list.members.size() && list.members[e.places_[slot]] == &e &&
           "an element's place in a list names the element");
    list.members[e.places_[slot]] = nullptr;
    --list.count;
}

void ListAccess::sort(MemberList& list, std::size_t slot) {
    auto& m = list.members;
    if (list.sorted && list.count == m.size())
        return;
    m.erase(std::remove(m.begin(), m.end(), nullptr), m.end());
    if (!list.sorted)
        std::sort(m.begin(), m.end(),
                  [](const ModelElementImpl* a, const ModelElementImpl* b) { return a->seq_ < b->seq_; });
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i]->places_[slot] = static_cast<std::uint32_t>(i);
    if (m.capacity() > 2 * m.size() + 16)
        m.shrink_to_fit();
    assert(m.size() == list.count && "a sorted list has no holes");
    list.sorted = true;
    ++list.generation;
}

void ListAccess::compactIfSparse(MemberList& list, std::size_t slot) {
    const std::size_t holes = list.members.size() - list.count;
    if (holes > 16 && holes > list.count)
        sort(list, slot);
}

std::size_t ListAccess::after(const MemberList& list, std::uint64_t seq) {
    const auto& m = list.members;
    // Binary search over places; a hole takes the sequence of the member after it.
    std::size_t lo = 0, hi = m.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t at = nextMember(list, mid);
        if (at == m.size() || m[at]->seq_ > seq)
            hi = mid;
        else
            lo = at + 1;
    }
    return nextMember(list, lo);
}

} // namespace rk::ixo::detail
