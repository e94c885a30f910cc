/*
 * Runs equality queries over the member lists of a model. QueryCore picks the classes to cover,
 * has the store load what they need, and gives a Cursor one head per non-empty list, either a
 * class's extent or the entries under an indexed value. The Cursor merges the heads by element
 * sequence and applies the remaining constraints, then the offset, then the limit. Lists may
 * change during a walk, so a cursor announces itself to the model and finds its place again from
 * the last sequence it took.
 */
#include <rk/ixo/Messages.hpp>
#include <rk/ixo/query/QueryCore.hpp>

#include <corvel/core/except/Exception.hpp>

#include <limits>

namespace rk::ixo::query {

using detail::ListAccess;

Cursor::Cursor(const Model& model) : model_(model) {
    if (model_)
        model_->walkBegins();
}

Cursor::Cursor(const Cursor& other)
    : model_(other.model_), heads_(other.heads_), filters_(other.filters_), skip_(other.skip_),
      remaining_(other.remaining_), limited_(other.limited_) {
    // The copy's destructor will end a walk, so the copy has to begin one of its own.
    if (model_)
        model_->walkBegins();
}

// The walk passes over together with model_, so no walk begins here. This relies on the moved-from
// handle being empty, which keeps the other destructor from ending the same walk.
Cursor::Cursor(Cursor&& other) noexcept
    : model_(std::move(other.model_)), heads_(std::move(other.heads_)), filters_(std::move(other.filters_)),
      skip_(other.skip_), remaining_(other.remaining_), limited_(other.limited_) {}

// The argument arrives by value with its own walk; after the swaps it holds this cursor's former
// state and ends that walk when it is destroyed.
Cursor& Cursor::operator=(Cursor other) noexcept {
    std::swap(model_, other.model_);
    std::swap(heads_, other.heads_);
    std::swap(filters_, other.filters_);
    std::swap(skip_, other.skip_);
    std::swap(remaining_, other.remaining_);
    std::swap(limited_, other.limited_);
    return *this;
}

Cursor::~Cursor() {
    if (model_)
        model_->walkEnds();
}

ModelElementImpl* Cursor::candidate(Head& h) {
    const detail::MemberList& list = *h.list;
    // Another generation means that places in the list may have shifted, so h.place is found again
    // from the sequence last taken. A last of 0 stands for nothing taken yet and starts at the
    // front.
    if (h.generation != list.generation) {
        h.place = h.last == 0 ? 0 : ListAccess::after(list, h.last);
        h.generation = list.generation;
    }
    h.place = ListAccess::nextMember(list, h.place);
    return h.place < list.members.size() ? list.members[h.place] : nullptr;
}

std::size_t Cursor::earliest() {
    // Most queries walk one list: nothing to merge.
    if (heads_.size() == 1)
        return candidate(heads_[0]) != nullptr ? 0 : 1;
    // The merge picks the smallest next sequence, which gives overall order only if each list is
    // ascending: heads holding 4, 9 and 6 yield 4, 6, 9. heads_.size() is returned when all heads
    // are exhausted, matching the 1 returned above for a single head.
    std::size_t best = heads_.size();
    std::uint64_t bestSeq = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < heads_.size(); ++i) {
        const ModelElementImpl* e = candidate(heads_[i]);
        if (e == nullptr)
            continue;
        const std::uint64_t seq = ListAccess::sequence(*e);
        if (seq < bestSeq) {
            best = i;
            bestSeq = seq;
        }
    }
    return best;
}

ModelElementImpl* Cursor::advance() {
    for (;;) {
        const std::size_t best = earliest();
        if (best == heads_.size())
            return nullptr;
        Head& h = heads_[best];
        ModelElementImpl* e = h.list->members[h.place];
        // The head moves on before the filters run, so a rejected element is not met again.
        ++h.place;
        h.last = ListAccess::sequence(*e);
        bool pass = true;
        for (const Constraint& c : filters_) {
            if (!(c.property.get(*e) == c.value)) {
                pass = false;
                break;
            }
        }
        if (!pass)
            continue;
        // Only elements that passed the filters use up the offset and the limit. With offset 2 and
        // limit 3, matches a to f yield c, d, e, and then null.
        if (skip_ > 0) {
            --skip_;
            continue;
        }
        if (limited_) {
            if (remaining_ == 0)
                return nullptr;
            --remaining_;
        }
        return e;
    }
}

ModelElement Cursor::next() {
    return ModelElement(advance());
}

std::size_t Cursor::nextBatch(ModelElementImpl** out, std::size_t capacity) {
    std::size_t n = 0;
    // One list, nothing to filter or skip: copy its members as they stand.
    if (heads_.size() == 1 && filters_.empty() && skip_ == 0 && !limited_) {
        Head& h = heads_[0];
        if (candidate(h) == nullptr)
            return 0;
        const auto& members = h.list->members;
        std::size_t place = h.place;
        for (; n < capacity && place < members.size(); ++place)
            if (members[place] != nullptr)
                out[n++] = members[place];
        // Place and sequence are both stored, so that next or another batch goes on from here even
        // if the list changes in between.
        h.place = place;
        h.last = ListAccess::sequence(*out[n - 1]);
        return n;
    }
    while (n < capacity) {
        ModelElementImpl* e = advance();
        if (e == nullptr)
            break;
        out[n++] = e;
    }
    return n;
}

QueryCore::QueryCore(const Model& model, const meta::MetaClass& metaClass, int classMatchMode)
    : model_(model), class_(&metaClass), matchMode_(classMatchMode) {}

void QueryCore::addConstraint(const meta::Property& property, int operation, const Value& value) {
    // Operation 0 is the only one accepted; the cursor compares with ==.
    if (operation != 0)
        corvel::core::except::throwMessage(msg::UnsupportedOperation("constraint operation"));
    if (!property)
        corvel::core::except::throwMessage(msg::UnsupportedOperation("constraint without a property"));
    constraints_.push_back(Constraint{property, operation, value});
}

std::vector<const meta::MetaClass*> QueryCore::classes() const {
    std::vector<const meta::MetaClass*> out;
    for (const meta::MetaClass* c : class_->getConcreteClasses()) {
        // Mode 1 takes every concrete class listed for class_; other modes keep class_ alone, and
        // nothing if it is not in that list.
        if (matchMode_ != 1 && c != class_)
            continue;
        bool applicable = true;
        // A class without the constrained property cannot match, and the property must not be read
        // from its elements, so the class is left out.
        for (const Constraint& k : constraints_)
            applicable = applicable && c->isSameOrDerivedFrom(k.property.getOwner());
        if (applicable)
            out.push_back(c);
    }
    return out;
}

std::optional<std::size_t> QueryCore::indexedConstraint() const {
    // The first indexed constraint in order of addition wins. load, scan and count all ask here,
    // so they agree on which list to use.
    for (std::size_t i = 0; i < constraints_.size(); ++i)
        if (constraints_[i].property.isIndexed())
            return i;
    return std::nullopt;
}

void QueryCore::load() const {
    if (!model_ || model_->isDestroyed() || !model_->loadsLazily())
        return;
    const std::vector<const meta::MetaClass*> covered = classes();
    // An indexed value asks the store for its elements only.
    if (const auto indexed = indexedConstraint()) {
        model_->loadKeyed(covered, constraints_[*indexed].property, constraints_[*indexed].value);
        return;
    }
    for (const meta::MetaClass* c : covered)
        model_->loadExtent(*c);
}

Cursor QueryCore::open(std::size_t offset, std::size_t limit) const {
    load();
    return scan(offset, limit);
}

Cursor QueryCore::scan(std::size_t offset, std::size_t limit) const {
    Cursor cursor(model_);
    cursor.skip_ = offset;
    // A limit of 0 means no limit.
    cursor.limited_ = limit != 0;
    cursor.remaining_ = limit;
    if (!model_ || model_->isDestroyed())
        return cursor;
    const auto indexed = indexedConstraint();
    // The indexed constraint is already met by the choice of list, so only the others become
    // filters.
    for (std::size_t i = 0; i < constraints_.size(); ++i)
        if (!indexed || i != *indexed)
            cursor.filters_.push_back(constraints_[i]);
    for (const meta::MetaClass* c : classes()) {
        const detail::MemberList* list = nullptr;
        if (indexed) {
            const Constraint& k = constraints_[*indexed];
            list = model_->indexList(*c, k.property, detail::indexKeyOf(k.value));
        } else {
            list = model_->extent(*c);
        }
        // A list that is empty now gets no head, so elements added to it later are not seen by
        // this cursor.
        if (list != nullptr && list->count != 0)
            cursor.heads_.push_back(Cursor::Head{list, 0, list->generation, 0});
    }
    return cursor;
}

std::size_t QueryCore::count() const {
    if (!model_ || model_->isDestroyed())
        return 0;
    const auto indexed = indexedConstraint();
    // List sizes give the answer only without constraints or with a single indexed one; any
    // further constraint needs a walk over the elements.
    const bool byLists = constraints_.empty() || (constraints_.size() == 1 && indexed);
    // A store counts what it holds without making it.
    if (byLists)
        if (const auto stored =
                model_->countStored(classes(), constraints_.empty() ? nullptr : &constraints_[0].property,
                                    constraints_.empty() ? nullptr : &constraints_[0].value))
            return *stored;
    load();
    if (byLists) {
        std::size_t n = 0;
        for (const meta::MetaClass* c : classes()) {
            const detail::MemberList* list =
                constraints_.empty() ? model_->extent(*c)
                                     : model_->indexList(*c, constraints_[0].property,
                                                         detail::indexKeyOf(constraints_[0].value));
            n += list != nullptr ? list->count : 0;
        }
        return n;
    }
    std::size_t n = 0;
    Cursor cursor = scan(0, 0);
    while (cursor.next())
        ++n;
    return n;
}

ModelElement QueryCore::singleResult() const {
    // Takes the first match without looking for a second; without a match the handle is empty.
    return open(0, 1).next();
}

} // namespace rk::ixo::query
