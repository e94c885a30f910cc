/*
 * Converts untyped model elements to typed handles, finds and collects elements of a given class,
 * and translates uuids to and from text. The class tests, conversions and uuid lookups all end in
 * liveCast, so they agree on what counts as an element of a class and answer null or false instead
 * of throwing on a mismatch. The text parser is the strict part: it throws on malformed input,
 * with one message for every kind of fault.
 */
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/query/Query.hpp>
#include <rk/ixo/query/ReflectiveQuery.hpp>

#include <jw/i18n/convert.hpp>

#include <boost/throw_exception.hpp>

#include <cstddef>
#include <stdexcept>

namespace vesk::qrv {
namespace {

// The one class test: a live element of the class or a subclass; a dead one never passes.
template <class T> T liveCast(const rk::ixo::ModelElement& element) {
    // The null test must come first, since isLive is called on the element itself.
    if (!element || !element.get()->isLive())
        return T();
    return vesk::handle_cast<T>(element);
}

// A null model gives null, and so does a uuid that belongs to an element of another class. Asking
// for an Artifact with the uuid of a TaskEvidence therefore finds nothing.
template <class T> T findByUuid(const rk::ixo::Model& model, const boost::uuids::uuid& uuid) {
    if (!model)
        return T();
    return liveCast<T>(model->findElement(uuid, 1));
}

// Runs the typed query through its reflective form, whose results are plain model elements; each
// is cast back to T. The first null element marks the end of the results.
template <class T> std::vector<T> collectAll(const rk::ixo::Model& model) {
    rk::ixo::query::ReflectiveQuery query = rk::ixo::query::Query<T>(model).createReflectiveQuery(1);
    query.setOption(0, 0);
    query.setOption(1, 0);
    rk::ixo::query::ReflectiveQuery::ResultSet results = query.execute(model);
    std::vector<T> all;
    for (rk::ixo::ModelElement element = results.next(); element; element = results.next())
        all.push_back(vesk::handle_cast<T>(element));
    return all;
}

[[noreturn]] void throwInvalidUuidString() {
    boost::throw_exception(std::runtime_error("invalid uuid string"));
}

// Reads one character at a time; running past the end is a bad text like any other.
class UuidTextReader {
public:
    // Keeps a reference, not a copy, so the string must outlive the reader; a temporary would
    // leave it dangling.
    explicit UuidTextReader(const std::string& text) : text_(text) {}

    char next() {
        if (pos_ >= text_.size())
            throwInvalidUuidString();
        return text_[pos_++];
    }
    // An exact comparison is enough because next() never moves the position past the size.
    bool atEnd() const { return pos_ == text_.size(); }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

// Accepts both letter cases: 'c' and 'C' each give 12. Anything else throws, including a dash in
// the wrong place.
unsigned char hexValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    throwInvalidUuidString();
}

} // namespace

bool isItem(const rk::ixo::ModelElement& element) {
    return static_cast<bool>(liveCast<Item>(element));
}
bool isArtifact(const rk::ixo::ModelElement& element) {
    return static_cast<bool>(liveCast<Artifact>(element));
}
bool isTaskEvidence(const rk::ixo::ModelElement& element) {
    return static_cast<bool>(liveCast<TaskEvidence>(element));
}
bool isSlot(const rk::ixo::ModelElement& element) {
    return static_cast<bool>(liveCast<Slot>(element));
}
bool isRelationship(const rk::ixo::ModelElement& element) {
    return static_cast<bool>(liveCast<Relationship>(element));
}

// The liveness and class test comes before getType, so a null, dead or foreign element is simply
// false.
bool isRelationshipOfType(const rk::ixo::ModelElement& element, vesk::RelationshipType type) {
    const Relationship relationship = liveCast<Relationship>(element);
    return relationship && relationship->getType() == type;
}

Item toItem(const rk::ixo::ModelElement& element) {
    return liveCast<Item>(element);
}
Artifact toArtifact(const rk::ixo::ModelElement& element) {
    return liveCast<Artifact>(element);
}
TaskEvidence toTaskEvidence(const rk::ixo::ModelElement& element) {
    return liveCast<TaskEvidence>(element);
}
Slot toSlot(const rk::ixo::ModelElement& element) {
    return liveCast<Slot>(element);
}
Relationship toRelationship(const rk::ixo::ModelElement& element) {
    return liveCast<Relationship>(element);
}
SharedProperty toSharedProperty(const rk::ixo::ModelElement& element) {
    return liveCast<SharedProperty>(element);
}
ArtifactStorage toArtifactStorage(const rk::ixo::ModelElement& element) {
    return liveCast<ArtifactStorage>(element);
}
CustomDataHolder toCustomDataHolder(const rk::ixo::ModelElement& element) {
    return liveCast<CustomDataHolder>(element);
}

Item findItemByUuid(const rk::ixo::Model& model, const boost::uuids::uuid& uuid) {
    return findByUuid<Item>(model, uuid);
}
Artifact findArtifactByUuid(const rk::ixo::Model& model, const boost::uuids::uuid& uuid) {
    return findByUuid<Artifact>(model, uuid);
}
TaskEvidence findTaskEvidenceByUuid(const rk::ixo::Model& model, const boost::uuids::uuid& uuid) {
    return findByUuid<TaskEvidence>(model, uuid);
}
Relationship findRelationshipByUuid(const rk::ixo::Model& model, const boost::uuids::uuid& uuid) {
    return findByUuid<Relationship>(model, uuid);
}
SharedProperty findSharedPropertyByUuid(const rk::ixo::Model& model, const boost::uuids::uuid& uuid) {
    return findByUuid<SharedProperty>(model, uuid);
}
ArtifactStorage findArtifactStorageByUuid(const rk::ixo::Model& model, const boost::uuids::uuid& uuid) {
    return findByUuid<ArtifactStorage>(model, uuid);
}

std::vector<Item> collectAllItems(const rk::ixo::Model& model) {
    return collectAll<Item>(model);
}
std::vector<Artifact> collectAllArtifacts(const rk::ixo::Model& model) {
    return collectAll<Artifact>(model);
}
std::vector<TaskEvidence> collectAllTaskEvidences(const rk::ixo::Model& model) {
    return collectAll<TaskEvidence>(model);
}
std::vector<Slot> collectAllSlots(const rk::ixo::Model& model) {
    return collectAll<Slot>(model);
}

// Writes lower-case digits in the 8-4-4-4-12 grouping, without braces: 16 bytes give 32 digits
// plus 4 dashes, hence the 36 reserved.
std::u16string uuidToUString(const boost::uuids::uuid& uuid) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        // High half first: the byte 0xa7 gives index 10, 'a', then index 7, '7'.
        text.push_back(kDigits[uuid.data[i] >> 4]);
        text.push_back(kDigits[uuid.data[i] & 0x0f]);
    }
    return jw::i18n::to_ustring(text);
}

// Reads the dashed or the undashed form, in either letter case and with or without a pair of
// braces. The text of uuidToUString reads back to the same uuid. An empty text already fails on
// the first read.
boost::uuids::uuid uuidFromUString(const std::u16string& text) {
    const std::string narrow = jw::i18n::to_string(text);
    UuidTextReader reader(narrow);
    char c = reader.next();
    const bool braced = c == '{';
    if (braced)
        c = reader.next();
    bool dashed = false;
    boost::uuids::uuid uuid{};
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        // The first digit was read above while looking for a brace, so reading again for byte 0
        // would skip it.
        if (i != 0)
            c = reader.next();
        // The first group decides: dashes either stand before every later group or nowhere.
        if (i == 4) {
            // The ninth digit position settles the form. If no dash stands here, a dash later on
            // reaches hexValue and throws.
            dashed = c == '-';
            if (dashed)
                c = reader.next();
        } else if (dashed && (i == 6 || i == 8 || i == 10)) {
            if (c != '-')
                throwInvalidUuidString();
            c = reader.next();
        }
        const unsigned char high = hexValue(c);
        // Here c is the high digit and the next character the low one: "3f" gives (3 << 4) | 15 =
        // 63.
        uuid.data[i] = static_cast<std::uint8_t>((high << 4) | hexValue(reader.next()));
    }
    // An opening brace demands a closing one. A closing brace without an opening one is left
    // unread and fails the end test below.
    if (braced && reader.next() != '}')
        throwInvalidUuidString();
    // Rejects trailing characters, so a valid uuid followed by a space is not accepted.
    if (!reader.atEnd())
        throwInvalidUuidString();
    return uuid;
}

} // namespace vesk::qrv
