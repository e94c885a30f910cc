/*
 * Records which elements were entered and the marks of each, by one of two routes. While the
 * elements come from one model, marks are found by the element's sequence, in pages made as needed
 * and without hashing. The first element entered that does not fit there moves the whole record to
 * a table by uuid, where it stays until clear. A lookup does not cause the move.
 */
#include <vesk/qrv/ElementMembership.hpp>

#include <rk/ixo/Model.hpp>

namespace vesk::qrv {
namespace {

// Stands beside the caller's bits, so the flags of a new entry are not zero even before one is
// set.
constexpr std::uint32_t kMade = 1U << 31;

} // namespace

bool ElementMembership::paged(const rk::ixo::ModelElementImpl& element) const {
    // The page limit keeps one very high sequence from stretching the page list; such an element
    // goes by uuid.
    return home != nullptr && element.isLive() && !element.isProxy() && element.modelImpl() == home &&
           (element.sequence() >> kPageBits) < kMaxPages;
}

ElementMembership::Slot* ElementMembership::slotOf(std::uint64_t sequence, bool make) {
    // Were kPageBits 10 and kPageSize 1024, sequence 2050 would be page 2, place 2.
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

const ElementMembership::Slot* ElementMembership::slotOf(std::uint64_t sequence) const {
    const std::size_t page = static_cast<std::size_t>(sequence >> kPageBits);
    if (page >= pages.size() || pages[page].empty())
        return nullptr;
    return &pages[page][sequence & (kPageSize - 1)];
}

const ElementMembership::Marks* ElementMembership::inPage(const rk::ixo::ModelElementImpl& element) const {
    // A destroyed element keeps its sequence: one entered while live is found at its place.
    const Slot* slot = slotOf(element.sequence());
    // The slot may hold a different element with the same sequence, so only the same address
    // counts.
    return slot != nullptr && slot->element == &element ? &slot->marks : nullptr;
}

ElementMembership::Marks& ElementMembership::at(const rk::ixo::ModelElementImpl& element,
                                                const MembershipTable::Key& key) {
    if (!byUuids) {
        if (home == nullptr && element.isLive() && !element.isProxy())
            home = element.modelImpl();
        if (paged(element)) {
            Slot& slot = *slotOf(element.sequence(), true);
            if (slot.element == &element)
                return slot.marks;
            if (slot.element == nullptr) {
                slot = Slot{{kMade, MembershipTable::kNoPosition}, &element};
                ++count;
                return slot.marks;
            }
        } else if (Marks* found = const_cast<Marks*>(inPage(element))) {
            return *found;
        }
        // Reached when the slot holds another element or this one has no place in the pages. Marks
        // handed out by reference before this are gone with the pages.
        switchToUuids();
    }
    return byUuid(key);
}

const ElementMembership::Marks* ElementMembership::find(const rk::ixo::ModelElementImpl& element,
                                                        const MembershipTable::Key& key) const {
    if (byUuids) {
        const MembershipTable::Entry* entry = uuids.find(key);
        return entry != nullptr ? &marks[entry->position] : nullptr;
    }
    if (const Marks* found = inPage(element))
        return found;
    if (paged(element) || home == nullptr)
        return nullptr;
    // Another element under the same uuid: the home model's, if it was entered.
    const rk::ixo::ModelElementImpl* twin = home->peek(element.getUuid());
    return twin != nullptr && twin != &element && paged(*twin) ? inPage(*twin) : nullptr;
}

ElementMembership::Marks& ElementMembership::byUuid(const MembershipTable::Key& key) {
    MembershipTable::Entry& entry = uuids.at(key);
    // The table's position serves here as the index into marks; kNoPosition tells that the entry
    // was just made.
    if (entry.position == MembershipTable::kNoPosition) {
        entry.position = static_cast<std::uint32_t>(marks.size());
        marks.push_back(Marks{kMade, MembershipTable::kNoPosition});
        ++count;
    }
    return marks[entry.position];
}

void ElementMembership::switchToUuids() {
    byUuids = true;
    marks.reserve(count);
    for (const std::vector<Slot>& page : pages) {
        for (const Slot& slot : page) {
            if (slot.element == nullptr)
                continue;
            // Reads the uuid through the stored address, so entered elements have to stay
            // allocated while the record is paged.
            MembershipTable::Entry& entry = uuids.at(MembershipTable::keyOf(slot.element->getUuid()));
            // Two elements made one after the other under one uuid: the first entered stands for both.
            if (entry.position != MembershipTable::kNoPosition) {
                // Three slots of which two share a uuid leave a count of 2, equal to the size of
                // marks.
                --count;
                continue;
            }
            entry.position = static_cast<std::uint32_t>(marks.size());
            marks.push_back(slot.marks);
        }
    }
    pages = {};
}

void ElementMembership::clear() {
    pages = {};
    home = nullptr;
    byUuids = false;
    uuids.clear();
    marks.clear();
    count = 0;
}

} // namespace vesk::qrv
