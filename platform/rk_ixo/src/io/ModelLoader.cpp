/*
 * Turns the calls a document reader makes into elements of the target model, in two passes. The
 * header calls come first, because setClass() compares a class's package with the one
 * checkPackage() stored. Between beginElement() and endElement() the class, uuid and plain values
 * gather in members, and endElement() creates the element from them. References can name elements
 * further down the document, so they wait as index ranges over the shared uuids_ table until
 * finish() resolves them after the last element. Bad input ends the load with an exception that
 * carries the place in the document.
 */
#include "ModelLoader.hpp"

#include "DocumentFormat.hpp"
#include "DocumentText.hpp"
#include "TextCodec.hpp"

#include <rk/ixo/io/IoMessages.hpp>

namespace rk::ixo::io::detail {
namespace {

std::string uuidText(const Uuid& uuid) {
    std::string s;
    appendUuid(s, uuid);
    return s;
}

} // namespace

ModelLoader::ModelLoader(const Model& target, const std::u16string& path, const DocumentText& text)
    : target_(target), path_(path), text_(text), lazy_(target->loadsLazily()) {}

std::string ModelLoader::where(std::size_t offset) const {
    // number_ is 0 until the first element begins, so header errors carry no element. For the
    // third element, with no offset and no uuid read yet, the result is "element 3".
    if (number_ == 0)
        return whereInText(offset);
    std::string s = offset != npos ? text_.position(offset) : std::string();
    if (!s.empty())
        s += ", ";
    s += "element " + std::to_string(number_);
    if (hasUuid_)
        s += " (" + uuidText(uuid_) + ")";
    return s;
}

std::string ModelLoader::whereInText(std::size_t offset) const {
    std::string s = offset != npos ? text_.position(offset) : std::string();
    return s.empty() ? "header" : s;
}

// --- the header -------------------------------------------------------------------------------

void ModelLoader::checkFormat(std::string_view name, std::size_t offset) const {
    if (name != format::kName)
        fail<msg::UnknownFormat>(offset, std::string(name));
}

void ModelLoader::checkFormatVersion(std::string_view version, std::size_t offset) const {
    if (version != format::kVersion)
        fail<msg::UnsupportedFormatVersion>(offset, std::string(version));
}

void ModelLoader::checkPackage(std::string_view name, std::string_view version, std::size_t offset) {
    // Kept even after the checks: setClass() accepts only classes whose package is this very
    // object.
    package_ = meta::Package::findByName(std::string(name));
    if (package_ == nullptr)
        fail<msg::UnknownPackage>(offset, std::string(name));
    if (version != package_->getVersion())
        fail<msg::PackageVersion>(offset, std::string(name), std::string(version), package_->getVersion());
}

Uuid ModelLoader::uuid(std::string_view text, std::size_t offset) const {
    const std::optional<Uuid> u = parseUuid(text);
    if (!u)
        fail<msg::BadUuid>(offset, std::string(text));
    return *u;
}

// --- elements ---------------------------------------------------------------------------------

void ModelLoader::beginElement(std::size_t) {
    // Counts from 1, since 0 means that no element is being read. uuid_ keeps its old value here;
    // hasUuid_ is what keeps it out of messages and out of endElement().
    ++number_;
    class_ = nullptr;
    hasUuid_ = false;
    hint_ = 0;
    plain_.clear();
    // The tables grow over the whole document, so these marks tell endElement() where this
    // element's entries start.
    firstReference_ = references_.size();
    firstList_ = lists_.size();
}

void ModelLoader::setClass(std::string_view name, std::size_t offset) {
    const PersistedClass* c = catalog_.byName(name);
    // A class of another package is as unknown to this document as one of no package.
    if (c == nullptr || c->package() != package_)
        fail<msg::UnknownClass>(offset, std::string(name));
    if (c->metaClass().isAbstract())
        fail<msg::AbstractClass>(offset, std::string(name));
    class_ = c;
    // One flag per property of this class, all cleared, so property() can index it with what
    // find() returns.
    seen_.assign(c->properties().size(), 0);
}

void ModelLoader::setUuid(std::string_view text, std::size_t offset) {
    const Uuid u = uuid(text, offset);
    // A nil uuid parses well but is refused as an element's identity; it gets the same message as
    // malformed text.
    if (u.is_nil())
        fail<msg::BadUuid>(offset, std::string(text));
    uuid_ = u;
    hasUuid_ = true;
}

const PersistedProperty& ModelLoader::property(std::string_view name, std::size_t offset) {
    if (class_ == nullptr)
        fail<msg::MissingField>(offset, std::string(format::kClass));
    const std::size_t i = class_->find(name, hint_);
    if (i == npos)
        fail<msg::UnknownProperty>(offset, class_->metaClass().getName(), std::string(name));
    if (seen_[i] != 0)
        fail<msg::DuplicateProperty>(offset, std::string(name));
    seen_[i] = 1;
    // With properties a, b, c read in order, finding b at 1 sets the hint to 2 and c matches at
    // once. If the document leaves b out, c costs one scan. A hint past the last property is
    // allowed.
    hint_ = i + 1;
    // plain_ and the deferred entries keep the address of this object, so it has to stay in place
    // until finish() is through.
    return class_->properties()[i];
}

void ModelLoader::checkType(const PersistedProperty& property, std::string_view typeName,
                            std::size_t offset) const {
    if (typeName != property.property.getType().getName())
        fail<msg::WrongType>(offset, property.name, property.property.getType().getName(),
                             std::string(typeName));
}

void ModelLoader::setPlain(const PersistedProperty& property, Value value) {
    plain_.emplace_back(&property, std::move(value));
}

void ModelLoader::defer(std::vector<Deferred>& into, const PersistedProperty& property, std::size_t offset,
                        std::size_t first) {
    // The caller appends its uuids before this call, as the count is what was added since first:
    // with 5 uuids in the table, a list of three gives first 5 and count 3. The element stays null
    // until keep() fills it in.
    into.push_back({ModelElement(), &property, number_, offset, first, uuids_.size() - first});
}

void ModelLoader::setReference(const PersistedProperty& property, std::string_view uuidText,
                               std::size_t offset) {
    const std::size_t first = uuids_.size();
    if (!uuidText.empty())
        uuids_.push_back(uuid(uuidText, offset));
    defer(references_, property, offset, first);
}

void ModelLoader::setReferenceList(const PersistedProperty& property, const std::vector<Uuid>& uuids,
                                   std::size_t offset) {
    const std::size_t first = uuids_.size();
    uuids_.insert(uuids_.end(), uuids.begin(), uuids.end());
    defer(lists_, property, offset, first);
}

void ModelLoader::endElement(std::size_t offset) {
    if (class_ == nullptr)
        fail<msg::MissingField>(offset, std::string(format::kClass));
    if (!hasUuid_)
        fail<msg::MissingField>(offset, std::string(format::kUuid));
    // The model refuses a uuid it holds; only a store's unloaded elements need asking about.
    if (lazy_ && target_->findElement(uuid_, 1))
        fail<msg::DuplicateElementUuid>(offset, uuidText(uuid_));
    ModelElement made;
    try {
        // The plain values are set inside the creation callback, on the element being made.
        made = ModelElement(target_->createElement(class_->metaClass(), &uuid_, [this](ModelElementImpl& e) {
            for (const auto& [property, value] : plain_)
                property->property.set(e, value);
        }));
    } catch (const corvel::core::except::IMsgIDException& e) {
        // Only the duplicate uuid is reworded to name the place in the document; other errors pass
        // through unchanged.
        if (e.get_error_id() != "rkx:messages:DuplicateElementUuid")
            throw;
        fail<msg::DuplicateElementUuid>(offset, uuidText(uuid_));
    }
    keep(references_, firstReference_, made);
    keep(lists_, firstList_, made);
}

// A new element mostly holds the null references and empty lists the file gives it already: only
// the others wait for the end.
void ModelLoader::keep(std::vector<Deferred>& deferred, std::size_t first, const ModelElement& made) {
    // Compacts in place from first on, leaving earlier elements' entries alone. kept never passes
    // i, so no unread entry is overwritten: of entries 4, 5 and 6, dropping 5 moves 6 to 5 and the
    // size becomes 6.
    std::size_t kept = first;
    for (std::size_t i = first; i < deferred.size(); ++i) {
        Deferred& d = deferred[i];
        const meta::Property& property = d.property->property;
        // An empty entry still has to wait if the new element holds something else, because the
        // document's null or empty list must replace it. Dropped entries own no uuids, so the
        // ranges of the others stay valid.
        if (d.count == 0 &&
            made.get()->getValue(property) == (d.property->kind == ValueKind::Reference
                                                   ? Value(property.getType(), ModelElement())
                                                   : Value(property.getType(), ElementList())))
            continue;
        d.element = made;
        deferred[kept++] = std::move(d);
    }
    deferred.resize(kept);
}

// --- references -------------------------------------------------------------------------------

void ModelLoader::resolve(const std::vector<Deferred>& deferred) {
    ElementList found;
    for (const Deferred& d : deferred) {
        const meta::Property& property = d.property->property;
        found.clear();
        for (std::size_t i = d.first; i < d.first + d.count; ++i) {
            ModelElement e = target_->findElement(uuids_[i], 1);
            // Properties that declare no referenced class take elements of any class.
            const meta::MetaClass* expected = property.getReferencedClass();
            if (!e || (expected != nullptr && !e.get()->metaClass().isSameOrDerivedFrom(*expected))) {
                // finish() has cleared number_, so the owner's number and uuid are put back for
                // where() to name the element that holds the reference.
                number_ = d.number;
                uuid_ = d.element.get()->getUuid();
                hasUuid_ = true;
                if (!e)
                    fail<msg::DanglingReference>(d.offset, d.property->name, uuidText(uuids_[i]));
                fail<msg::WrongReferenceClass>(d.offset, d.property->name, uuidText(uuids_[i]),
                                               e.get()->metaClass().getName(), expected->getName());
            }
            found.push_back(std::move(e));
        }
        Value value = d.property->kind == ValueKind::Reference
                          ? Value(property.getType(), found.empty() ? ModelElement() : found.front())
                          : Value(property.getType(), found);
        // A new element holds null references and empty lists already; setting them again would
        // only take it out of the model's indexes and put it back, which is slow for old elements.
        if (found.empty() && d.element.get()->getValue(property) == value)
            continue;
        d.element.get()->setValue(property, value);
    }
}

void ModelLoader::finish() {
    number_ = 0;
    // Each table goes as soon as it is done with, so that the load's peak stays near the model's.
    resolve(references_);
    // Swapping with an empty vector gives the memory back, which clear() would not. uuids_ goes
    // last, since both tables index into it.
    std::vector<Deferred>().swap(references_);
    resolve(lists_);
    std::vector<Deferred>().swap(lists_);
    std::vector<Uuid>().swap(uuids_);
}

} // namespace rk::ixo::io::detail
