/*
 * Draws random edits for a graph under test and hands each back as a label and a function that
 * applies it to a graph given later. Random choices are made while an edit is drawn, against the
 * reference graph and the knowledge kept here; the returned function captures them by value, so
 * applying it to several graphs asks the same of each. It carries keys instead of item handles,
 * and resolve() looks each key up in the graph it is given. Answers come back as text, built by
 * answer() and reported(), for comparison between graphs. next() is the entry point and picks the
 * kind of edit by weight. The knowledge only grows here, so drawing methods check it against the
 * reference before they use an entry as a held item.
 */
#include "RandomEdits.hpp"
#include "Outcome.hpp"

#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/UnresolvedRelationshipBuilder.hpp>

#include <vesk/ArtifactModel.hpp>
#include <vesk/TestHooks.hpp>

#include <jw/i18n/convert.hpp>

#include <array>

namespace vesk::qrv::test {
namespace {

namespace factory = UnresolvedRelationshipBuilderFactory;
using R = vesk::RelationshipType;

// The pools are small so that draws often name the same thing twice: two storages and six files
// make twelve file keys. None may be empty, since pick() would then read element 0 of an empty
// vector. next() also takes the size of this pool as the number of storages a graph should grow
// to.
const std::vector<std::string> kStorages = {"ws", "lib"};
const std::vector<std::u16string> kFiles = {u"/p/alpha.mdl",   u"/p/beta.mdl",     u"/p/lib.slx",
                                            u"/q/reqs.slreqx", u"/q/tests.mldatx", u"/q/run.mldatx"};
// Also serves as the address that unresolved relationships look for inside a file.
const std::vector<std::u16string> kElements = {u"alpha", u"alpha/Ctrl", u"blk",
                                               u"REQ-1", u"Case",       u"Case/Result"};
// A task is keyed by its type and custom id, so two types and three ids give six tasks. The type
// travels in ItemKey::storage.
const std::vector<std::string> kTaskTypes = {"kf_test_sim", "sim"};
const std::vector<std::string> kTasks = {"run1", "run2", "run3"};
const std::vector<std::string> kPropertyNames = {"unit", "component", "owner"};
// Three names and three values make nine possible shared properties. change() draws its texts for
// custom data and property values from here too.
const std::vector<std::u16string> kPropertyValues = {u"alpha", u"lib", u"ann"};
const std::vector<std::string> kFileTypes = {"kf_model_file", "kf_library_file", "kf_req_file",
                                             "kf_test_file",  "kf_result_file",  "kf_link_file"};
const std::vector<std::string> kElementTypes = {
    "kf_block_diagram",    "kf_subsystem",      "kf_req",     "kf_test_case",
    "kf_test_case_result", "kf_test_resultset", "kf_req_link"};

// Addresses and values are UTF-16, while labels and answers are std::string.
std::string u8(const std::u16string& s) {
    return jw::i18n::to_string(s);
}

// An answer item as the edit reports it: enough to tell two graphs' answers apart.
std::string answer(const rk::ixo::ModelElement& e) {
    // The null check must come first, as the next test goes through get(). Liveness is tested
    // before the conversions so that no address or type is read from an item that is no longer
    // live.
    if (!e)
        return "null";
    if (!e.get()->isLive())
        return "dead";
    // Names the artifact by address and type, not by uuid. An element is given without its file,
    // so "blk" in two files of the same type reads the same.
    if (const auto a = toArtifact(e))
        return "artifact " + u8(a->getAddress()) + " " + a->getType();
    if (const auto t = toTaskEvidence(e))
        return "task " + t->getCustomId();
    if (const auto s = toSlot(e))
        return "slot " + u8(s->getParentAddress());
    // Only the type number is told; the ends of the relationship are not part of the answer.
    if (const auto r = toRelationship(e))
        return "relationship " + std::to_string(static_cast<int>(r->getType()));
    if (const auto p = toSharedProperty(e))
        return "property " + p->getName();
    if (const auto s = toArtifactStorage(e))
        return "storage " + s->getCustomId();
    // Reached by an item that none of the conversions above accepts.
    return e.get()->metaClass().getName();
}

// Runs the call and gives either its answer or kRaised followed by what outcomeOf() tells of the
// error. An error raised outside this wrapper is not turned into text and leaves the edit's
// function.
template <class F> std::string reported(F&& call) {
    std::string result;
    // The answer is carried out through `result`, because outcomeOf() gives back only the outcome.
    // If the call raises, the assignment does not happen and `result` is not used.
    const std::string raised = outcomeOf([&] { result = call(); });
    return raised == "ok" ? result : kRaised + raised;
}

// The end as another model holds it: the graph finds its own item by the id.
vesk::Item foreignCopy(const vesk::Item& item) {
    // A new model for each copy, so the copy shares no model with the graph or with another copy.
    const rk::ixo::Model elsewhere = rk::ixo::Model::create();
    // Only address and id are set, not the storage or the parent file, so the id is what ties the
    // copy to the graph's own artifact.
    if (const auto a = toArtifact(item))
        return vesk::Artifact::Builder(elsewhere).doSetAddress(a->getAddress()).doSetId(a->getId()).create();
    if (const auto t = toTaskEvidence(item))
        return vesk::TaskEvidence::Builder(elsewhere)
            .doSetType(t->getType())
            .doSetCustomId(t->getCustomId())
            .doSetId(t->getId())
            .create();
    // Slots and empty items come back unchanged, so an edit labelled "foreign" may still pass the
    // graph's own slot.
    return item;
}

// Sets the switch for one edit, whatever the edit raises.
struct DebugModeFor {
    explicit DebugModeFor(bool on) { Graph::DebugMode = on; }
    // Runs during unwinding as well, so an edit that raises does not leave the switch changed for
    // the next one. The switch is static, hence shared by graphs: edits must not run side by side
    // while one of these lives.
    ~DebugModeFor() { Graph::DebugMode = before; }
    // A default member initializer runs before the constructor body, so this holds the value from
    // before the body overwrites it.
    bool before = Graph::DebugMode;
};

} // namespace

// Text for labels: "ws:/p/alpha.mdl" for a file, "ws:/p/alpha.mdl:blk" for an element, "sim:run1"
// for a task and "slot 2" for a slot.
std::string RandomEdits::ItemKey::text() const {
    switch (kind) {
    case File:
        return storage + ":" + u8(address);
    case Element:
        return storage + ":" + u8(file) + ":" + u8(address);
    case Task:
        return storage + ":" + customId;
    case Slot:
        return "slot " + std::to_string(place);
    }
    return "?";
}

// Called when an edit is applied, so the key is looked up in the graph as it is at that moment.
// Callers must expect an empty item: the key may have been drawn as unknown, or the graph may not
// hold it. Being static, it lets the edits' lambdas do without `this`, so an edit does not depend
// on the RandomEdits that drew it.
vesk::Item RandomEdits::resolve(const Graph& graph, const ItemKey& key) {
    switch (key.kind) {
    case ItemKey::File:
        return graph.getArtifactByAddress(key.address, key.storage);
    case ItemKey::Element:
        return graph.getArtifactByAddress(key.address, key.file, key.storage);
    case ItemKey::Task:
        return graph.getTaskEvidenceByCustomId(key.storage, key.customId);
    case ItemKey::Slot: {
        const std::vector<vesk::Slot> slots = collectAllSlots(graph.getModel());
        // A place drawn from the reference can lie past the end in the graph at hand; the range
        // check turns that into an empty item.
        return key.place < slots.size() ? vesk::Item(slots[key.place]) : vesk::Item();
    }
    }
    return vesk::Item();
}

// Called while drawing, before the edit is applied and whether or not it succeeds. An entry
// therefore means "may exist", and the any...() methods look each one up before using it as live.
// An element records only itself; its file and storage enter through file keys.
void RandomEdits::remember(const ItemKey& key) {
    switch (key.kind) {
    case ItemKey::File:
        knowledge_.storages.insert(key.storage);
        knowledge_.files.emplace(key.storage, key.address);
        break;
    case ItemKey::Element:
        knowledge_.elements.emplace(key.storage, key.file, key.address);
        break;
    case ItemKey::Task:
        knowledge_.tasks.emplace(key.storage, key.customId);
        break;
    // A slot is known only by its place in a list that changes with the graph, so there is nothing
    // lasting to record.
    case ItemKey::Slot:
        break;
    }
}

// Prefers a file that is both in the knowledge and in the reference. With none live, or in 5% of
// draws otherwise, it takes any pair from the pools, which may name a file the graph does not hold
// and so leads the edit down its empty-item path.
RandomEdits::ItemKey RandomEdits::anyFile(Graph& reference) {
    std::vector<ItemKey> live;
    for (const auto& [s, a] : knowledge_.files)
        if (reference.getArtifactByAddress(a, s))
            live.push_back({ItemKey::File, s, {}, a, {}});
    if (!live.empty() && !chance(0.05))
        return pick(live);
    return {ItemKey::File, pick(kStorages), {}, pick(kFiles), {}};
}

// With live elements at hand, 60% of draws give one of them; the rest, and all draws when there
// are none, go to anyFile().
RandomEdits::ItemKey RandomEdits::anyArtifact(Graph& reference) {
    std::vector<ItemKey> live;
    for (const auto& [s, f, a] : knowledge_.elements)
        if (reference.getArtifactByAddress(a, f, s))
            live.push_back({ItemKey::Element, s, f, a, {}});
    if (!live.empty() && chance(0.6))
        return pick(live);
    return anyFile(reference);
}

// Tries a slot in 8% of draws, then a live task in 20% of the remaining ones, then an artifact. A
// branch that finds nothing of its kind falls through to the next, so a key always comes back.
RandomEdits::ItemKey RandomEdits::anyItem(Graph& reference) {
    // A slot now and then: an item like the others to relationships, links and changes.
    if (chance(0.08))
        if (const std::size_t slots = collectAllSlots(reference.getModel()).size(); slots > 0)
            return {ItemKey::Slot, {}, {}, {}, {}, below(slots)};
    if (chance(0.2)) {
        std::vector<ItemKey> live;
        for (const auto& [t, c] : knowledge_.tasks)
            if (reference.getTaskEvidenceByCustomId(t, c))
                live.push_back({ItemKey::Task, t, {}, {}, c});
        if (!live.empty())
            return pick(live);
    }
    return anyArtifact(reference);
}

// --- the edits ----------------------------------------------------------------------------------

Edit RandomEdits::addStorage() {
    // The storage may be in the graph already; adding it again is a case of its own, not avoided
    // here.
    const std::string s = pick(kStorages);
    knowledge_.storages.insert(s);
    return {"add storage " + s, [s](Graph& g, const std::filesystem::path&) {
                // Made inside the function, so each graph is given a storage from a fresh model.
                // Only the custom id is set, whereas createFile() and copyArtifact() also set the
                // id.
                const rk::ixo::Model elsewhere = rk::ixo::Model::create();
                return reported([&] {
                    return answer(
                        g.addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId(s).create()));
                });
            }};
}

Edit RandomEdits::createFile() {
    // Braced initialisers are evaluated left to right, so the storage is drawn before the address.
    const ItemKey key{ItemKey::File, pick(kStorages), {}, pick(kFiles), {}};
    const std::string type = pick(kFileTypes);
    const bool foreign = chance(0.15);
    remember(key);
    knowledge_.types.insert(type);
    return {"create file " + key.text() + " " + type + (foreign ? " in a foreign storage" : ""),
            [=](Graph& g, const std::filesystem::path&) {
                // A storage of another model stands for the graph's one of its id.
                const rk::ixo::Model elsewhere = rk::ixo::Model::create();
                // Without `foreign`, this is null when the graph does not hold the drawn storage,
                // and the creation is then asked for with no storage.
                const vesk::ArtifactStorage storage =
                    foreign ? vesk::ArtifactStorage::Builder(elsewhere)
                                  .doSetCustomId(key.storage)
                                  .doSetId(vesk::ArtifactStorage::createId(key.storage))
                                  .create()
                            : g.getStorageByCustomId(key.storage);
                // If the file is there already, `created` is 0 and its type stays as it was. The
                // flag is part of the answer, so graphs that differ in whether they found or made
                // the file give different texts.
                const auto [made, created] = g.try_createArtifact(key.address, storage);
                if (made && created)
                    made->setType(type);
                return answer(made) + " " + std::to_string(created);
            }};
}

Edit RandomEdits::createElement(Graph& reference) {
    // The parent may be a file the graph lacks; `file` below is then null and the creation is
    // attempted with it all the same.
    const ItemKey parent = anyFile(reference);
    const ItemKey key{ItemKey::Element, parent.storage, parent.address, pick(kElements), {}};
    const std::string type = pick(kElementTypes);
    remember(key);
    knowledge_.types.insert(type);
    const bool contained = chance(0.7);
    const bool foreign = chance(0.15);
    return {"create element " + key.text() + " " + type + (contained ? " contained" : "") +
                (foreign ? " in a foreign file" : ""),
            [=](Graph& g, const std::filesystem::path&) {
                const vesk::Artifact file = vesk::qrv::toArtifact(resolve(g, parent));
                const auto attempt =
                    g.try_createArtifact(key.address, foreign ? toArtifact(foreignCopy(file)) : file);
                // Plain references rather than a structured binding, because the inner lambda
                // captures `made`, and lambdas cannot capture structured bindings before C++20.
                const vesk::Artifact& made = attempt.first;
                const bool created = attempt.second;
                std::string out = answer(made) + " " + std::to_string(created);
                if (made && created) {
                    made->setType(type);
                    // Only a new element is joined to its file. The source is the graph's own
                    // `file`, even when the element was created through a foreign copy. The
                    // relationship is reported separately, so if it raises, the answer still tells
                    // of the creation.
                    if (contained)
                        out += " " + reported([&] {
                                   return answer(g.addRelationship(file, R::CONTAINS, made, false));
                               });
                }
                return out;
            }};
}

Edit RandomEdits::copyArtifact(Graph& reference) {
    // A copy from another model: a file of a storage of that custom id, or an element of a copy of
    // a file, with content of its own.
    const bool isFile = chance(0.5);
    // Drawn for file copies too, though only element copies use it.
    const ItemKey parent = anyFile(reference);
    const ItemKey key = isFile
                            ? ItemKey{ItemKey::File, pick(kStorages), {}, pick(kFiles), {}}
                            : ItemKey{ItemKey::Element, parent.storage, parent.address, pick(kElements), {}};
    const std::string type = pick(isFile ? kFileTypes : kElementTypes);
    const std::u16string note = chance(0.5) ? u"Implement" : u"Verify";
    remember(key);
    knowledge_.types.insert(type);
    return {"copy artifact " + key.text(), [=](Graph& g, const std::filesystem::path&) {
                const rk::ixo::Model elsewhere = rk::ixo::Model::create();
                // The ids are derived just as they build on each other: storage id from the custom
                // id, file id from the address and storage id, element id from the address and
                // file id. The steps have to keep this order, as each id goes into the next.
                const auto storage = vesk::ArtifactStorage::Builder(elsewhere)
                                         .doSetCustomId(key.storage)
                                         .doSetId(vesk::ArtifactStorage::createId(key.storage))
                                         .create();
                // Builds the file to be copied or, for an element, its parent. In the second case
                // the parent carries the drawn element type and the note as well.
                const auto fileOf = [&](const std::u16string& address) {
                    return vesk::Artifact::Builder(elsewhere)
                        .doSetAddress(address)
                        .doSetStorage(storage)
                        .doSetId(vesk::Artifact::createFileId(address, storage->getId()))
                        .doSetType(type)
                        .doSetCustomData(u"LinkType", note)
                        .create();
                };
                vesk::Artifact copy = fileOf(isFile ? key.address : key.file);
                // The right-hand side is built with the old `copy`, the file, as parent before the
                // assignment makes `copy` the element.
                if (!isFile)
                    copy = vesk::Artifact::Builder(elsewhere)
                               .doSetAddress(key.address)
                               .doSetParentArtifact(copy)
                               .doSetId(vesk::Artifact::createElementId(key.address, copy->getId()))
                               .doSetType(type)
                               .doSetProperty(u"HasSimResult", u"true")
                               .create();
                return reported([&] { return answer(g.addArtifact(copy)); });
            }};
}

Edit RandomEdits::createTask() {
    // The task's type goes into the storage field, which is where resolve() and remember() look
    // for it.
    const ItemKey key{ItemKey::Task, pick(kTaskTypes), {}, {}, pick(kTasks)};
    const bool copied = chance(0.3);
    // Up to 99 steps of 60000 past the base: a draw of 7 gives 1710000420000, and the highest is
    // 1710005940000. Drawn once here, so each graph gets the same time.
    const std::uint64_t time = 1710000000000ULL + below(100) * 60000ULL;
    remember(key);
    return {"task " + key.text() + (copied ? " copied" : ""), [=](Graph& g, const std::filesystem::path&) {
                if (!copied) {
                    // As with files, a task that exists keeps its time; only a new one takes the
                    // drawn value.
                    const auto [made, created] = g.try_createTaskEvidence(key.storage, key.customId);
                    if (made && created)
                        made->setTime(time);
                    return answer(made) + " " + std::to_string(created);
                }
                const rk::ixo::Model elsewhere = rk::ixo::Model::create();
                return reported([&] {
                    return answer(g.addTaskEvidence(vesk::TaskEvidence::Builder(elsewhere)
                                                        .doSetType(key.storage)
                                                        .doSetCustomId(key.customId)
                                                        .doSetTime(time)
                                                        .create()));
                });
            }};
}

Edit RandomEdits::sharedProperty(Graph& reference) {
    // Mostly one the graph holds, so that links and changes take.
    std::vector<std::pair<std::string, std::u16string>> held;
    // The index gives a pointer that may be null, and the property it points to may itself be
    // empty. Both are tested before the pair counts as held.
    for (const auto& [n, v] : knowledge_.properties)
        if (const vesk::SharedProperty* p =
                reference.getSharedPropertyIndex().findById(vesk::SharedProperty::createId(n, v));
            p != nullptr && *p)
            held.emplace_back(n, v);
    // With properties held, 80% of draws take one of them; otherwise a name and a value are drawn
    // freely, and that pair may or may not exist.
    const std::pair<std::string, std::u16string> chosen =
        !held.empty() && chance(0.8)
            ? pick(held)
            : std::pair<std::string, std::u16string>(pick(kPropertyNames), pick(kPropertyValues));
    const std::string& name = chosen.first;
    const std::u16string& value = chosen.second;
    const std::string otherName = pick(kPropertyNames);
    const std::u16string otherValue = pick(kPropertyValues);
    const ItemKey item = anyItem(reference);
    // Links most, they are what items hold of shared properties; an addition when there is none.
    const std::size_t what =
        held.empty() ? 0 : std::array<std::size_t, 10>{0, 0, 1, 1, 1, 1, 2, 3, 3, 4}[below(10)];
    // The target of a change is recorded too, so that the property can be found under its new name
    // and value later. This happens for the other kinds of edit as well, where the extra pair may
    // simply not be held.
    knowledge_.properties.emplace(name, value);
    knowledge_.properties.emplace(otherName, otherValue);
    // Indexed by `what`, in the order of the switch below. The ten weights give 20% additions, 40%
    // links, 10% unlinks, 20% changes and 10% removals; with nothing held it is an addition each
    // time.
    static const std::array<const char*, 5> kinds = {"add", "link", "unlink", "change", "remove"};
    return {
        std::string(kinds[what]) + " shared property " + name + "=" + u8(value) + " " + item.text(),
        [=](Graph& g, const std::filesystem::path&) {
            // Looks the property up anew in each graph. A missing one becomes an empty
            // SharedProperty, which the calls below receive as it is.
            const auto find = [&] {
                const vesk::SharedProperty* p =
                    g.getSharedPropertyIndex().findById(vesk::SharedProperty::createId(name, value));
                return p != nullptr ? *p : vesk::SharedProperty();
            };
            return reported([&]() -> std::string {
                switch (what) {
                case 0: {
                    const rk::ixo::Model elsewhere = rk::ixo::Model::create();
                    return answer(g.addSharedProperty(
                        vesk::SharedProperty::Builder(elsewhere).doSetName(name).doSetValue(value).create()));
                }
                case 1:
                    return std::to_string(g.linkSharedProperty(find(), resolve(g, item)));
                case 2:
                    return std::to_string(g.unlinkSharedProperty(find(), resolve(g, item)));
                case 3:
                    g.changeSharedProperty(find(), otherName, otherValue);
                    return "changed";
                default:
                    return std::to_string(g.removeSharedProperty(find()));
                }
            });
        }};
}

Edit RandomEdits::relationship(Graph& reference, bool debugMode) {
    const ItemKey source = anyItem(reference);
    const ItemKey destination = anyItem(reference);
    // below(4) gives 0 to 3, so the type numbers run from 1 to 4.
    const auto type = vesk::RelationshipType{static_cast<std::int32_t>(1 + below(4))};
    const bool owner = chance(0.2);
    const bool byUuid = chance(0.2);
    const bool foreign = chance(0.15);
    return {std::string(debugMode ? "checked " : "") + (foreign ? "foreign " : "") + "relationship " +
                source.text() + " " + std::to_string(static_cast<int>(type)) + " " + destination.text(),
            [=](Graph& g, const std::filesystem::path&) {
                // Declared first, so the lookups run under the switch as well as the addition, and
                // the old value returns when the edit's function ends.
                const DebugModeFor mode(debugMode);
                const vesk::Item s = resolve(g, source);
                const vesk::Item d = foreign ? foreignCopy(resolve(g, destination)) : resolve(g, destination);
                return reported([&] {
                    // The uuid route needs both ends, as it reads through get(). If one is
                    // missing, the edit goes on to addRelationship() with the empty end. For a
                    // foreign artifact or task, the uuid passed is the copy's.
                    if (byUuid && s && d)
                        return answer(
                            g.addRelationshipByUuid(s.get()->getUuid(), type, d.get()->getUuid(), owner));
                    return answer(g.addRelationship(s, type, d, owner));
                });
            }};
}

Edit RandomEdits::unresolved(Graph& reference, bool debugMode) {
    const ItemKey owner = anyItem(reference);
    const auto type = vesk::RelationshipType{static_cast<std::int32_t>(1 + below(4))};
    const std::u16string parent = pick(kFiles);
    const std::u16string address = pick(kElements);
    // 0 to 3 use the factory's four ways, 4 repeats an existing unresolved relationship, and 5 and
    // 6 fill a builder by hand, 5 with the owner as source and 6 as destination.
    const std::size_t how = below(7);
    const bool foreign = chance(0.15);
    // One more than the count, so the last value lies past the end: with 3 unresolved
    // relationships k is 0 to 3, and 3 stands for an empty relationship. With none, k is 0 and
    // also past the end.
    const std::size_t k = below(reference.getNumberOfUnresolvedRelationships() + 1);
    // Strategy and criteria of a builder filled by hand: right, mismatched, missing, or of no strategy.
    const auto strategy = vesk::ResolutionType{static_cast<std::int32_t>(below(3) == 2 ? 5 : below(2))};
    const bool criteria = chance(0.5);
    // In one draw of five a single empty extension; otherwise one without and one with a leading
    // dot.
    const std::vector<std::u16string> extensions =
        chance(0.2) ? std::vector<std::u16string>{u""} : std::vector<std::u16string>{u"m", u".slx"};
    return {std::string(debugMode ? "checked " : "") + (foreign ? "foreign " : "") + "unresolved " +
                std::to_string(how) + " " + owner.text() + " to " + u8(parent),
            [=](Graph& g, const std::filesystem::path&) {
                const DebugModeFor mode(debugMode);
                const vesk::Item found = resolve(g, owner);
                const vesk::Item o = foreign ? foreignCopy(found) : found;
                return reported([&] {
                    // Way 4 takes both ends from an existing relationship, so it alone can go on
                    // without an owner.
                    if (!found && how != 4)
                        return std::string("no owner");
                    const auto built = [&]() -> UnresolvedRelationshipBuilder {
                        switch (how) {
                        case 0:
                            return factory::createRelationshipToFile(o, type, parent, address,
                                                                     {{u"kind", u"in"}});
                        case 1:
                            return factory::createRelationshipFromFile(parent, address, type, o, {});
                        case 2:
                            return factory::createSymbolRelationshipToFile(
                                o, type, parent, {u"c", u".h"}, address, true, u"exact", {{u"k", u"v"}});
                        case 3:
                            return factory::createSymbolRelationshipFromFile(
                                parent, extensions, address, type, o, false, u"", {{u"k", u"w"}});
                        case 4: {
                            // Again what an unresolved relationship of the graph says.
                            const auto all = g.getAllUnresolvedRelationships();
                            return factory::createRelationshipFromRelationship(
                                k < all.size() ? all[k] : vesk::Relationship());
                        }
                        default: {
                            UnresolvedRelationshipBuilder b;
                            b.setRelationshipType(type);
                            b.setParentAddress(parent);
                            b.setAddress(address);
                            b.setParentAddressResolutionStrategy(strategy);
                            if (criteria) {
                                // A symbol relationship is prepared only to borrow its criteria
                                // and is not created in the graph. The strategy was drawn
                                // independently, which is how the two come to disagree.
                                const auto symbols = factory::createSymbolRelationshipToFile(
                                    o, type, parent, extensions, address, true, u"", {});
                                b.setParentAddressResolutionCriteria(
                                    symbols.getParentAddressResolutionCriteria());
                            }
                            how == 5 ? b.setSource(o) : b.setDestination(o);
                            return b;
                        }
                        }
                    };
                    // createIntoGraph() gives back a uuid; the relationship is looked up by it so
                    // that the answer can describe the item instead of an id.
                    return answer(findRelationshipByUuid(g.getModel(), built().createIntoGraph(g)));
                });
            }};
}

Edit RandomEdits::connection(Graph& reference, bool debugMode) {
    const std::size_t open = reference.getNumberOfUnresolvedRelationships();
    // One past the end is included, as in unresolved(), so connecting an empty relationship is
    // tried too.
    const std::size_t k = below(open + 1);
    const ItemKey target = anyArtifact(reference);
    const ItemKey holder = anyItem(reference);
    const std::size_t which = below(4);
    const bool disconnect = chance(0.4);
    const bool keep = chance(0.5);
    // Of the two edits, only connecting runs under the debug switch and carries "checked" in its
    // label.
    if (!disconnect)
        return {std::string(debugMode ? "checked " : "") + "connect unresolved " + std::to_string(k) +
                    " to " + target.text(),
                [=](Graph& g, const std::filesystem::path&) {
                    const DebugModeFor mode(debugMode);
                    const auto all = g.getAllUnresolvedRelationships();
                    const vesk::Relationship r = k < all.size() ? all[k] : vesk::Relationship();
                    return reported([&] {
                        g.connectRelationship(r, vesk::qrv::toArtifact(resolve(g, target)));
                        return std::string("connected");
                    });
                }};
    return {"disconnect " + std::to_string(which) + " of " + holder.text(),
            [=](Graph& g, const std::filesystem::path&) {
                const vesk::Item item = resolve(g, holder);
                if (!item)
                    return std::string("no item");
                // `which` is 0 to 3 and is drawn without looking at the item, so an item with one
                // incoming relationship gives an empty one for 1, 2 and 3.
                const auto all = item->getIncomingRelationships().toVector();
                const vesk::Relationship r = which < all.size() ? all[which] : vesk::Relationship();
                return reported([&] {
                    g.disconnectRelationship(r, keep);
                    return std::string("disconnected");
                });
            }};
}

Edit RandomEdits::removal(Graph& reference) {
    const ItemKey item = anyItem(reference);
    // A storage seldom: it takes all its files along.
    const std::size_t what = chance(0.08) ? 4 : std::array<std::size_t, 5>{0, 1, 2, 3, 5}[below(5)];
    const std::size_t which = below(3);
    const std::string storage = pick(kStorages);
    static const std::array<const char*, 6> kinds = {"relationship", "artifact", "task",
                                                     "item",         "storage",  "relationship"};
    return {std::string("remove ") + kinds[what] + " " + item.text(),
            [=](Graph& g, const std::filesystem::path&) {
                const vesk::Item found = resolve(g, item);
                return reported([&]() -> std::string {
                    switch (what) {
                    case 0:
                    case 5: {
                        // Only this case stops at a missing item, because it must read the item's
                        // relationships. The cases below hand the empty item on to the graph.
                        if (!found)
                            return "no item";
                        const auto all = found->getOutgoingRelationships().toVector();
                        return std::to_string(
                            g.removeRelationship(which < all.size() ? all[which] : vesk::Relationship()));
                    }
                    case 1:
                        // The kind of removal is drawn apart from the item, so the item may be a
                        // task or a slot. The conversion then gives null, and the graph is asked
                        // to remove that.
                        return std::to_string(g.removeArtifact(vesk::qrv::toArtifact(found)));
                    case 2:
                        return std::to_string(g.removeTaskEvidence(vesk::qrv::toTaskEvidence(found)));
                    case 3:
                        return std::to_string(g.removeItem(found));
                    default:
                        return std::to_string(g.removeStorage(g.getStorageByCustomId(storage)));
                    }
                });
            }};
}

Edit RandomEdits::move(Graph& reference) {
    // Now and then an element, which is refused, or a storage of another model, also refused.
    const ItemKey file = chance(0.1) ? anyArtifact(reference) : anyFile(reference);
    const bool foreignStorage = chance(0.05);
    // Storage and address are drawn independently: in 15% of draws neither is new (0.5 times 0.3),
    // and the move names the place the file already has.
    const bool newStorage = chance(0.5);
    const bool newAddress = chance(0.7);
    const std::string storage = newStorage ? pick(kStorages) : file.storage;
    const std::u16string address = newAddress ? pick(kFiles) : file.address;
    const bool slotOnly = chance(0.2);
    const std::size_t k = below(reference.getNumberOfUnresolvedRelationships() + 1);
    // The file and its elements are found under the new address afterwards.
    const ItemKey moved{ItemKey::File, storage, {}, address, {}};
    remember(moved);
    // The matching addresses are gathered first so that knowledge_.elements is not added to while
    // it is being walked. Moving ws:/p/alpha.mdl with element blk to lib:/p/beta.mdl adds the
    // element key lib, /p/beta.mdl, blk.
    std::vector<std::u16string> elements;
    for (const auto& [s, f, a] : knowledge_.elements)
        if (s == file.storage && f == file.address)
            elements.push_back(a);
    for (const std::u16string& a : elements)
        knowledge_.elements.emplace(storage, address, a);
    if (slotOnly)
        return {"move slot of unresolved " + std::to_string(k) + " to " + u8(address),
                [=](Graph& g, const std::filesystem::path&) {
                    const auto all = g.getAllUnresolvedRelationships();
                    // The range check must come before all[k] is read. The slot is then taken from
                    // the unresolved relationship, which may have none.
                    if (k >= all.size() || !all[k]->getSlot())
                        return std::string("no slot");
                    g.moveSlot(all[k]->getSlot(), address, newAddress ? u"moved" : u"");
                    return std::string("moved");
                }};
    return {"move " + file.text() + " to " + (foreignStorage ? "foreign " : "") + storage + ":" + u8(address),
            [=](Graph& g, const std::filesystem::path&) {
                const rk::ixo::Model elsewhere = rk::ixo::Model::create();
                // A foreign storage takes precedence over a new one. A part that is not to change
                // is passed as a null storage or an empty address, not as its present value.
                const vesk::ArtifactStorage to =
                    foreignStorage ? vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId(storage).create()
                    : newStorage   ? g.getStorageByCustomId(storage)
                                   : vesk::ArtifactStorage();
                return reported([&] {
                    return answer(g.moveArtifact(vesk::qrv::toArtifact(resolve(g, file)), to,
                                                 newAddress ? address : u""));
                });
            }};
}

Edit RandomEdits::change(Graph& reference) {
    const ItemKey item = anyItem(reference);
    // Chosen without regard to the kind of item, so a change may not apply to the item at hand.
    // The type is recorded in the knowledge whichever change is drawn.
    const std::size_t what = below(6);
    const std::string type = pick(kElementTypes);
    const std::u16string text = pick(kPropertyValues);
    const std::uint32_t number = static_cast<std::uint32_t>(below(4));
    knowledge_.types.insert(type);
    return {"change " + std::to_string(what) + " of " + item.text(),
            [=](Graph& g, const std::filesystem::path&) {
                const vesk::Item found = resolve(g, item);
                if (!found)
                    return std::string("no item");
                return reported([&]() -> std::string {
                    switch (what) {
                    case 0:
                        found->setType(type);
                        break;
                    case 1:
                        found->setCustomData(u"LinkType", text);
                        break;
                    case 2:
                        found->setPropertyValue(u"HasSimResult", text);
                        break;
                    case 3:
                        // `number` is 0 to 3. A task gets it as an offset to its time, an artifact
                        // as its status word; a slot is left alone, and the answer is "changed"
                        // all the same.
                        if (const auto t = toTaskEvidence(found))
                            t->setTime(1710000000000ULL + number);
                        else if (const auto a = toArtifact(found))
                            vesk::testhooks::setStatusWord(a, number);
                        break;
                    case 4:
                        // Even numbers set the flag and odd ones clear it, so each happens in half
                        // of the draws.
                        if (const auto a = toArtifact(found))
                            vesk::testhooks::setDerivationFlag(a, number % 2 == 0);
                        break;
                    default: {
                        // The source of the update lives in a model of its own, under an address
                        // that is in none of the pools. An item that is not an artifact is passed
                        // as null.
                        const rk::ixo::Model elsewhere = rk::ixo::Model::create();
                        const auto source = vesk::Artifact::Builder(elsewhere)
                                                .doSetAddress(u"/updated")
                                                .doSetType(type)
                                                .doSetProperty(u"Version", text)
                                                .create();
                        return std::to_string(g.updateArtifact(toArtifact(found), source));
                    }
                    }
                    return "changed";
                });
            }};
}

Edit RandomEdits::saveAndLoad() {
    const bool xml = chance(0.5);
    return {std::string("save and load ") + (xml ? "xml" : "json"),
            [xml](Graph& g, const std::filesystem::path& scratch) {
                // The name is fixed for each format, so graphs that share a scratch directory also
                // share the file and must not run this edit at the same time.
                const std::u16string file = (scratch / (xml ? "edit.xml" : "edit.json")).u16string();
                return reported([&] {
                    // Saving and loading are reported together: if saving raises, loading is
                    // skipped and the answer holds that error. The same graph is loaded again, so
                    // later edits depend on finding their items by key and not by old handles.
                    xml ? g.saveAsXml(file) : g.saveAsJson(file);
                    xml ? g.loadFromXml(file) : g.loadFromJson(file);
                    return std::string("loaded");
                });
            }};
}

// The knowledge is not cleared along with the graph. Its keys stop counting as live once the
// reference no longer holds them, and can come back when the same names are created again.
Edit RandomEdits::clear() {
    return {"clear", [](Graph& g, const std::filesystem::path&) {
                g.clear();
                return std::string("cleared");
            }};
}

Edit RandomEdits::next(Graph& reference) {
    // A graph with too little in it to edit grows first.
    std::size_t storages = 0, files = 0;
    // Both counts are taken from the reference, not from the knowledge alone, since a recorded
    // file may have been removed, moved or not made at all.
    for (const std::string& s : kStorages)
        storages += reference.getStorageByCustomId(s) ? 1 : 0;
    for (const auto& [s, a] : knowledge_.files)
        files += reference.getArtifactByAddress(a, s) ? 1 : 0;
    // Without a storage nothing else is drawn. With one of the two present, the other is added
    // here in 5% of draws, besides the share it has in the weights below.
    if (storages == 0 || (storages < kStorages.size() && chance(0.05)))
        return addStorage();
    // Below three files, 60% of draws create one; the remaining 40% go on to the weights, so other
    // edits also meet a nearly empty graph.
    if (files < 3 && chance(0.6))
        return createFile();
    // Weights: mostly building, then relationships, then everything that changes what is there.
    const std::size_t roll = below(100);
    if (roll < 4)
        return addStorage();
    if (roll < 12)
        return createFile();
    if (roll < 24)
        return createElement(reference);
    if (roll < 28)
        return copyArtifact(reference);
    if (roll < 33)
        return createTask();
    if (roll < 47)
        return sharedProperty(reference);
    if (roll < 57)
        return relationship(reference, false);
    if (roll < 60)
        return relationship(reference, true);
    // A quarter of these run under the debug switch, whereas relationship() has a separate limit
    // for its checked form: 3% against 10% unchecked.
    if (roll < 66)
        return unresolved(reference, chance(0.25));
    if (roll < 73)
        return connection(reference, chance(0.25));
    if (roll < 82)
        return removal(reference);
    if (roll < 87)
        return move(reference);
    if (roll < 95)
        return change(reference);
    if (roll < 99)
        return saveAndLoad();
    // Only a roll of 99 gets here, one in a hundred, which leaves graphs time to grow between
    // clears.
    return clear();
}

} // namespace vesk::qrv::test
