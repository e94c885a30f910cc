/*
 * Gives graph tests a way to compare raised messages as plain values, and fixtures that build
 * items on two sides. The foreign builders make items in a separate model with ids derived from
 * their addressing data, while the others create them in the graph under test. GraphEditing
 * supplies the builders, and ItemWorld uses them to set up a small fixed world before each test.
 * After renewGraph the handles still point at items of the former graph until build runs again.
 */
#pragma once

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrvmsg/Messages.hpp>

#include <vesk/ArtifactModel.hpp>
#include <vesk/TestHooks.hpp>

#include <corvel/core/except/IMsgIDException.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vesk::qrv::test {

using Arg = lumvrex::BaseMsgID::Arg;

// What a call raised: the error id and the message's arguments; an empty id when it returned.
struct Raised {
    std::string errorId;
    std::vector<Arg> args;
    // Compares the id and then the arguments in order, so a single EXPECT_EQ checks the whole
    // outcome.
    friend bool operator==(const Raised&, const Raised&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Raised.
inline void PrintTo(const Raised& r, std::ostream* os) {
    *os << (r.errorId.empty() ? "nothing" : r.errorId);
    // UTF-16 units from 0x80 up print as '?', so a character made of a surrogate pair shows as
    // two. The last branch takes whatever is left to be a long.
    for (const Arg& a : r.args) {
        *os << " [";
        if (const auto* s = std::get_if<std::string>(&a))
            *os << '"' << *s << '"';
        else if (const auto* u = std::get_if<std::u16string>(&a))
            for (char16_t c : *u)
                *os << static_cast<char>(c < 0x80 ? c : '?');
        else
            *os << std::get<long>(a);
        *os << ']';
    }
}

// The call's own result is dropped. Exceptions that are not messages pass through and fail the
// test instead of looking like a normal return.
template <class F> Raised raised(F&& call) {
    try {
        std::forward<F>(call)();
    } catch (const corvel::core::except::IMsgIDException& e) {
        return {e.get_error_id(), e.getMessage().args};
    }
    return {};
}

inline Raised nothing() {
    return {};
}
// Adds the shared prefix, so message("RuleViolation") expects "vesk:qrvmsg:RuleViolation".
inline Raised message(const std::string& id, std::vector<Arg> args = {}) {
    return {"vesk:qrvmsg:" + id, std::move(args)};
}
inline Raised invalidElement(const std::string& role) {
    return message("InvalidElement", {Arg(role)});
}
inline Raised invalidExternalElement(const std::string& role) {
    return message("InvalidExternalElement", {Arg(role)});
}
inline Raised ruleViolation(const std::string& rule) {
    return message("RuleViolation", {Arg(rule)});
}
inline Raised notUnique(const boost::uuids::uuid& id) {
    return message("UniquenessConstraintViolation", {Arg(uuidToUString(id))});
}

// An entry that marks a removed or re-keyed id, as opposed to no entry or a live one.
template <class T> bool tombstoned(Graph::LazyIDIndex<T>& index, const boost::uuids::uuid& id) {
    // A null pointer means no entry at all; a pointer to an empty handle is the mark of a removed
    // id. Both conditions are needed to tell the three states apart.
    const T* entry = index.findById(id);
    return entry != nullptr && !*entry;
}

// A graph without a store, and a model of the callers' side whose items carry the ids their
// addressing data gives, as the builders of sibling libraries make them.
class GraphEditing : public testing::Test {
public:
    // The debug flag and the test hooks are global, so they are put back here to keep one test
    // from affecting the next. A subclass with its own TearDown has to call this one.
    void TearDown() override {
        Graph::DebugMode = false;
        vesk::testhooks::reset();
    }

    std::shared_ptr<Graph> graph{new Graph(u"", false)};
    rk::ixo::Model elsewhere = rk::ixo::Model::create();

    const rk::ixo::Model& model() const { return graph->getModel(); }
    // Replaces only the graph; `elsewhere` and its items stay as they are.
    void renewGraph() { graph.reset(new Graph(u"", false)); }

    // --- items of the other model ------------------------------------------------------------------
    vesk::ArtifactStorage foreignStorage(const std::string& customId) const {
        // The id comes from customId alone, so separate calls with the same customId give separate
        // objects that carry one id.
        return vesk::ArtifactStorage::Builder(elsewhere)
            .doSetCustomId(customId)
            .doSetId(vesk::ArtifactStorage::createId(customId))
            .create();
    }
    vesk::Artifact foreignFile(const std::u16string& address, const vesk::ArtifactStorage& in) const {
        return vesk::Artifact::Builder(elsewhere)
            .doSetAddress(address)
            .doSetStorage(in)
            .doSetId(vesk::Artifact::createFileId(address, in->getId()))
            .create();
    }
    vesk::Artifact foreignElement(const std::u16string& address, const vesk::Artifact& parent) const {
        // The parent may be a file or another element, but its id is read here, so it must exist.
        return vesk::Artifact::Builder(elsewhere)
            .doSetAddress(address)
            .doSetParentArtifact(parent)
            .doSetId(vesk::Artifact::createElementId(address, parent->getId()))
            .create();
    }
    vesk::TaskEvidence foreignTask(const std::string& customId) const {
        // The type "sim" goes into the id and matches the one task() uses, so both sides address
        // the same evidence for the same customId.
        return vesk::TaskEvidence::Builder(elsewhere)
            .doSetType("sim")
            .doSetCustomId(customId)
            .doSetId(vesk::TaskEvidence::createId("sim", customId))
            .create();
    }
    vesk::SharedProperty foreignProperty(const std::string& name, const std::u16string& value) const {
        return vesk::SharedProperty::Builder(elsewhere)
            .doSetName(name)
            .doSetValue(value)
            .doSetId(vesk::SharedProperty::createId(name, value))
            .create();
    }

    // --- items of the graph ------------------------------------------------------------------------
    vesk::ArtifactStorage storage(const std::string& customId) {
        return graph->addStorage(foreignStorage(customId));
    }
    vesk::Artifact file(const std::u16string& address, const vesk::ArtifactStorage& in) {
        return graph->try_createArtifact(address, in).first;
    }
    vesk::Artifact element(const std::u16string& address, const vesk::Artifact& parent) {
        return graph->try_createArtifact(address, parent).first;
    }
    vesk::TaskEvidence task(const std::string& customId) {
        return graph->try_createTaskEvidence("sim", customId).first;
    }
    vesk::Slot slot(const std::u16string& parentAddress,
                    vesk::ResolutionType strategy = vesk::ResolutionType::FILE_PATH) {
        // Built straight in the graph's model, not through a call on the graph as the other items
        // here are.
        vesk::Slot s = vesk::Slot::Builder(model())
                           .doSetParentAddress(parentAddress)
                           .doSetParentAddressResolutionStrategy(strategy)
                           .create();
        s->refresh();
        return s;
    }
    vesk::Relationship draw(const vesk::Item& source, vesk::RelationshipType type,
                            const vesk::Item& destination) {
        return graph->addRelationship(source, type, destination, false);
    }
    // A relationship of `owner` whose open end waits on a slot of its own: the destination, or the
    // source when the destination owns it.
    vesk::Relationship unresolved(const vesk::Item& owner, vesk::RelationshipType type,
                                  bool destinationIsOwner, const vesk::Slot& open = vesk::Slot()) {
        // Without a given slot, each call makes a fresh one, so two unresolved relationships do
        // not share their open end by accident.
        const vesk::Slot s = open ? open : slot(u"/elsewhere.mdl");
        // The slot takes the end that the owner does not: with E1 as owner and false it runs from
        // E1 to the slot, with true from the slot to E1. The last argument changes along with it.
        vesk::Relationship r = destinationIsOwner ? graph->addRelationship(s, type, owner, true)
                                                  : graph->addRelationship(owner, type, s, false);
        // The slot is recorded on the relationship as well as standing at its open end.
        r->setSlot(s);
        return r;
    }
};

// A storage "ws" with file F (elements E1, E2, E3) and file G (element H), and task evidences T
// and U; `build` makes them again after `renewGraph`.
class ItemWorld : public GraphEditing {
public:
    void SetUp() override { build(); }
    // Goes from the top down, because each step needs the handle made before it: storage, then
    // files, then elements.
    void build() {
        ws = storage("ws");
        F = file(u"/p/f.mdl", ws);
        G = file(u"/p/g.mdl", ws);
        E1 = element(u"e1", F);
        E2 = element(u"e2", F);
        E3 = element(u"e3", F);
        H = element(u"h", G);
        T = task("T");
        U = task("U");
    }
    // A copy in the other model of an artifact of "ws", carrying its id.
    vesk::Artifact copyOf(const vesk::Artifact& a) const {
        // Climbs to the file and rebuilds downwards. For E1 it first copies F into a foreign "ws",
        // then derives the element's id from that copy's id. An artifact of another storage would
        // get an id that does not match.
        return a->getIsFile() ? foreignFile(a->getAddress(), foreignStorage("ws"))
                              : foreignElement(a->getAddress(), copyOf(a->getParentArtifact()));
    }
    vesk::Relationship foreignRelationship(const vesk::Artifact& source, vesk::RelationshipType type,
                                           const vesk::Artifact& destination) const {
        // No id is set, unlike in the other foreign builders. Each end is copied on its own, so
        // two elements of F bring two copies of F with the same id.
        return vesk::Relationship::Builder(elsewhere)
            .doSetType(type)
            .doSetSourceItem(copyOf(source))
            .doSetDestinationItem(copyOf(destination))
            .create();
    }
    // A handle can outlast its element, so this asks the object itself and not the handle.
    static bool live(const rk::ixo::ModelElement& e) { return e.get()->isLive(); }

    vesk::ArtifactStorage ws;
    vesk::Artifact F, G, E1, E2, E3, H;
    vesk::TaskEvidence T, U;
};

} // namespace vesk::qrv::test
