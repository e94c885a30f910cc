#pragma once

#include <vesk/qrv/MembershipTable.hpp>

#include <rk/ixo/ModelElement.hpp>

#include <cstdint>
#include <vector>

namespace vesk::qrv {

// A result's record of the elements it was given, by element uuid: which of its collections hold
// an element, and where the element stands in one of its lists. The loaded, live elements of one
// model (that of the first such element) are found by their sequence in that model, which is dense
// and follows the order they were made in: one look into an array, near the last one, instead of a
// search over uuids spread at random. Entering an element of another model, a proxy or a destroyed
// element turns the record into a table over uuids for good.
//
// Entries are never removed one by one, only all at once. The caller keeps every entered element
// alive until then.
class ElementMembership {
public:
    struct Marks {
        std::uint32_t flags;
        std::uint32_t position;
    };

    // The element's marks, made without flags when it was missing; valid until the next call of at.
    // `key` is MembershipTable::keyOf the element's uuid. A made entry's flags carry a bit of the
    // table's own beside the caller's, so that an entry given no flag of its own still counts.
    Marks& at(const rk::ixo::ModelElementImpl& element, const MembershipTable::Key& key);
    // Null when missing.
    const Marks* find(const rk::ixo::ModelElementImpl& element, const MembershipTable::Key& key) const;
    std::size_t size() const { return count; }
    void clear();

private:
    static constexpr unsigned kPageBits = 9;
    static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;
    // Beyond this many pages of sequences the elements are found by uuid.
    static constexpr std::size_t kMaxPages = std::size_t{1} << 16;

    // An element's place in a page: its sequence's. The element is kept beside its marks, for a
    // place asked for by another element of the same sequence is not that element's.
    struct Slot {
        Marks marks;
        const rk::ixo::ModelElementImpl* element;
    };

    // Whether the element is one of the home model's that are found by sequence.
    bool paged(const rk::ixo::ModelElementImpl& element) const;
    // The slot of the element's sequence, or null when its page is not made (and make is false).
    Slot* slotOf(std::uint64_t sequence, bool make);
    const Slot* slotOf(std::uint64_t sequence) const;
    // The element's marks by sequence when the element is in a page, else null.
    const Marks* inPage(const rk::ixo::ModelElementImpl& element) const;
    Marks& byUuid(const MembershipTable::Key& key);
    // From then on every element is found by uuid.
    void switchToUuids();

    // An empty page is one not made yet.
    std::vector<std::vector<Slot>> pages;
    const rk::ixo::ModelImpl* home = nullptr;
    // Once set, the uuid table holds every element, its position giving the element's marks.
    bool byUuids = false;
    MembershipTable uuids;
    std::vector<Marks> marks;
    std::size_t count = 0;
};

} // namespace vesk::qrv
