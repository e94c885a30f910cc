#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rk::ixo {
class ModelElementImpl;
}

namespace rk::ixo::detail {

// The members of one list of the model (a class extent, or the elements of a class with one value
// of an indexed property), walked in ascending sequence order. Members sit side by side, so that a
// walk reads ahead instead of following one pointer after another. A removed member leaves a hole
// until the list is compacted; each element keeps its place in every list it is in.
struct MemberList {
    std::vector<ModelElementImpl*> members; // null: a hole
    std::size_t count = 0;                  // live members
    // Changes whenever members move to other places: a walk in progress finds its place again.
    std::uint64_t generation = 0;
    // False once an element joined behind one made after it, as a store hands elements over in the
    // order they are asked for; the list is put back in sequence order before it is walked.
    bool sorted = true;
    // Every element a store holds for this list is in it.
    bool complete = false;
};

// Places elements in lists of the model; `slot` names the element's place for that list.
class ListAccess {
public:
    // Defined with the element class.
    static inline std::uint64_t sequence(const ModelElementImpl& e);
    // In place when that is a few steps from the end, else at the end of a list then unsorted:
    // O(1) whatever the element's sequence.
    static void insert(MemberList& list, ModelElementImpl& e, std::size_t slot);
    static void remove(MemberList& list, ModelElementImpl& e, std::size_t slot);
    // Puts a list in sequence order without holes: O(n log n) once after out-of-order appends, O(n)
    // when only holes are to go.
    static void sort(MemberList& list, std::size_t slot);
    // Sorts a list whose holes outnumber its members, so that removals cost no more than they freed.
    static void compactIfSparse(MemberList& list, std::size_t slot);
    // The first place at or after `from` that holds a member, or members.size().
    static std::size_t nextMember(const MemberList& list, std::size_t from) {
        const auto& m = list.members;
        while (from < m.size() && m[from] == nullptr)
            ++from;
        return from;
    }
    // The first place holding a member made after sequence `seq`, in a sorted list.
    static std::size_t after(const MemberList& list, std::uint64_t seq);
};

} // namespace rk::ixo::detail
