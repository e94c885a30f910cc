#pragma once

#include <vesk/qrv/MembershipTable.hpp>

#include <rk/ixo/Model.hpp>
#include <rk/ixo/ModelElement.hpp>

#include <cassert>
#include <cstdint>
#include <vector>

namespace vesk::qrv {

// A result's record of the elements it was given, by element uuid: which of its collections hold
// an element, and where the element stands in one of its lists. The loaded, live elements of one
// model (that of the first such element) are found by their sequence in that model, which is dense
// and follows the order they were made in: one look into an array, near the last one, instead of a
// search over uuids spread at random. Entering an element of another model, a proxy or a destroyed
// element, or a new element after the model lost one (its uuid may have come back under the new
// element), turns the record into a table over uuids for good.
//
// Entries are never removed one by one, only all at once. The caller keeps every entered element
// alive until then. Header-only, as MembershipTable: a member of QueryResult, nothing exported.
class ElementMembership {
public:
    struct Marks {
        std::uint32_t flags;
        std::uint32_t position;
    };

    // The element's marks, made without flags when it was missing; valid until the next call of at.
    // `key` is MembershipTable::keyOf the element's uuid. A made entry's flags carry a bit of the
    // table's own beside the caller's, so that an entry given no flag of its own still counts.
    Marks& at(const rk::ixo::ModelElementImpl& element, const MembershipTable::Key& key) {
        if (!byUuids) {
            if (home == nullptr && element.isLive() && !element.isProxy()) {
                home = element.modelImpl();
                homeDepartures = home->departures();
            }
            if (paged(element)) {
                Slot& slot = *slotOf(element.sequence(), true);
                if (slot.element == &element)
                    return slot.marks;
                if (slot.element == nullptr && !lostSince(element)) {
                    slot = Slot{{kMade, MembershipTable::kNoPosition}, &element};
                    ++count;
                    return slot.marks;
                }
            } else if (Marks* found = inPage(element)) {
                return *found;
            }
            switchToUuids();
        }
        return byUuid(key);
    }

    // Null when missing.
    const Marks* find(const rk::ixo::ModelElementImpl& element, const MembershipTable::Key& key) const {
        if (!byUuids) {
            if (const Marks* found = inPage(element))
                return found;
            if (home == nullptr || (paged(element) && !lostSince(element)))
                return nullptr;
            // Another element may stand under the same uuid: only the uuids tell. The record changes
            // its form, not what it holds.
            const_cast<ElementMembership*>(this)->switchToUuids();
        }
        const MembershipTable::Entry* entry = uuids.find(key);
        return entry != nullptr ? &marks[entry->position] : nullptr;
    }

    std::size_t size() const { return count; }

    // Whether the elements are found by their sequence, which forEachBySequence then visits.
    bool bySequence() const { return !byUuids; }
    // Calls f(element, flags) for every entry of a record that finds its elements by sequence, in
    // the order of their sequences (mostly that of their addresses too).
    template <class F> void forEachBySequence(F&& f) const {
        assert(!byUuids);
        for (const std::vector<Slot>& page : pages)
            for (const Slot& slot : page)
                if (slot.element != nullptr)
                    f(*slot.element, slot.marks.flags);
    }

    void clear() {
        pages = {};
        home = nullptr;
        homeDepartures = 0;
        byUuids = false;
        uuids.clear();
        marks.clear();
        count = 0;
    }

private:
    static constexpr std::uint32_t kMade = 1U << 31;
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

    // Whether the element is one of the home model's that are found by sequence. Compares the home
    // model's address only: a live element's model is alive, the home model may not be.
    bool paged(const rk::ixo::ModelElementImpl& element) const {
        return home != nullptr && element.isLive() && !element.isProxy() && element.modelImpl() == home &&
               (element.sequence() >> kPageBits) < kMaxPages;
    }
    // For a paged element: whether the home model lost an element since the record began, so that
    // the element may carry the uuid of one entered before.
    bool lostSince(const rk::ixo::ModelElementImpl& element) const {
        return element.modelImpl()->departures() != homeDepartures;
    }

    // The slot of the element's sequence, or null when its page is not made (and make is false).
    Slot* slotOf(std::uint64_t sequence, bool make) {
        const std::size_t page = static_cast<std::size_t>(sequence >> kPageBits);
        if (page >= pages.size()) {
            if (!make)
                return nullptr;
            pages.resize(page + 1);
        }
        if (pages[page].empty()) {
            if (!make)
                return nullptr;
            pages[page].resize(kPageSize);
        }
        return &pages[page][sequence & (kPageSize - 1)];
    }
    const Slot* slotOf(std::uint64_t sequence) const {
        const std::size_t page = static_cast<std::size_t>(sequence >> kPageBits);
        if (page >= pages.size() || pages[page].empty())
            return nullptr;
        return &pages[page][sequence & (kPageSize - 1)];
    }

    // The element's marks by sequence when the element is in a page, else null. A destroyed
    // element keeps its sequence: one entered while live is found at its place.
    const Marks* inPage(const rk::ixo::ModelElementImpl& element) const {
        const Slot* slot = slotOf(element.sequence());
        return slot != nullptr && slot->element == &element ? &slot->marks : nullptr;
    }
    Marks* inPage(const rk::ixo::ModelElementImpl& element) {
        return const_cast<Marks*>(static_cast<const ElementMembership*>(this)->inPage(element));
    }

    Marks& byUuid(const MembershipTable::Key& key) {
        MembershipTable::Entry& entry = uuids.at(key);
        if (entry.position == MembershipTable::kNoPosition) {
            entry.position = static_cast<std::uint32_t>(marks.size());
            marks.push_back(Marks{kMade, MembershipTable::kNoPosition});
            ++count;
        }
        return marks[entry.position];
    }

    // From then on every element is found by uuid.
    void switchToUuids() {
        byUuids = true;
        marks.reserve(count);
        for (const std::vector<Slot>& page : pages) {
            for (const Slot& slot : page) {
                if (slot.element == nullptr)
                    continue;
                MembershipTable::Entry& entry = uuids.at(MembershipTable::keyOf(slot.element->getUuid()));
                // Two paged elements under one uuid would need one to have left the model first.
                assert(entry.position == MembershipTable::kNoPosition);
                entry.position = static_cast<std::uint32_t>(marks.size());
                marks.push_back(slot.marks);
            }
        }
        pages = {};
    }

    // An empty page is one not made yet.
    std::vector<std::vector<Slot>> pages;
    const rk::ixo::ModelImpl* home = nullptr;
    std::uint64_t homeDepartures = 0;
    // Once set, the uuid table holds every element, its position giving the element's marks.
    bool byUuids = false;
    MembershipTable uuids;
    std::vector<Marks> marks;
    std::size_t count = 0;
};

} // namespace vesk::qrv
