/*
 * Checks the life of a QueryResult: adders fill it while it is open, finalize() closes it and
 * fixes its checksum, and its lists are read afterwards. A TRAVERSE result works through items and
 * connections and a SELECT result through rows, and the guard test turns the exception of a
 * misplaced call into text with errorIdOf(). The elements come from Items, a small graph in a
 * model of its own, so two fixtures give elements of two models. Later tests destroy elements,
 * drop whole models and compare reference counts to show what a result holds on to. Connections
 * are tested both through a result and built directly.
 */
#include <vesk/qrv/QueryResult.hpp>
#include <vesk/qrvmsg/Messages.hpp>

#include <vesk/ArtifactModel.hpp>
#include <vesk/TestHooks.hpp>

#include <corvel/core/except/Exception.hpp>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using vesk::qrv::QueryResult;
using vesk::qrv::QueryResultType;

// Runs f and flattens the exception into one string: the error id, then the first message argument
// in parentheses if there is one, as in "vesk:qrvmsg:NonAvailableAPI(SELECT)". A call that does
// not throw gives "", which matches no expected id, so a silent guard fails its case. Exceptions
// of other types pass through to the test.
std::string errorIdOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const corvel::core::except::IMsgIDException& e) {
        // Arguments after the first are left out. std::get throws if the first one does not hold a
        // std::string.
        return e.get_error_id() + (e.getMessage().args.empty()
                                       ? std::string()
                                       : "(" + std::get<std::string>(e.getMessage().args[0]) + ")");
    }
    return "";
}

// Members are initialized in the order they are declared, and the builders take earlier members:
// the model comes first, storage before file, file before element. Reordering them would pass
// uninitialized handles.
struct Items {
    rk::ixo::Model m = rk::ixo::Model::create();
    vesk::ArtifactStorage storage = vesk::ArtifactStorage::Builder(m).create();
    vesk::Artifact file = vesk::Artifact::Builder(m).doSetStorage(storage).create();
    vesk::Artifact element = vesk::Artifact::Builder(m).doSetParentArtifact(file).create();
    vesk::TaskEvidence task = vesk::TaskEvidence::Builder(m).create();
    vesk::Slot slot = vesk::Slot::Builder(m).create();
    // Runs from file to element. The direction tests rely on this: file is the source whichever
    // side of a connection it stands on.
    vesk::Relationship contains = vesk::Relationship::Builder(m)
                                      .doSetType(vesk::RelationshipType::CONTAINS)
                                      .doSetSourceItem(file)
                                      .doSetDestinationItem(element)
                                      .create();
};

TEST(QueryResult, ChecksumWorkedValues) {
    Items w;
    // The expected checksums below are constants, so the task needs a fixed uuid.
    vesk::testhooks::setElementUuid(w.task, rk::ixo::Uuid{});

    QueryResult empty(QueryResultType::TRAVERSE);
    empty.finalize();
    EXPECT_EQ(empty.getChecksum(), 0u);
    EXPECT_FALSE(empty.hasError());

    QueryResult one(QueryResultType::TRAVERSE);
    one.addItem(w.task);
    one.finalize();
    EXPECT_EQ(one.getChecksum(), 0xa30eceac2e727fc2ULL);

    QueryResult emptyRow(QueryResultType::SELECT);
    // A row without items still counts: this result has a nonzero checksum, while the result
    // without any items above has 0.
    emptyRow.getSequencesMutable().push_back({});
    emptyRow.finalize();
    EXPECT_EQ(emptyRow.getChecksum(), 0xe6546b64ULL);

    QueryResult nilRow(QueryResultType::SELECT);
    // Holds the same single task as the TRAVERSE result above but expects another checksum, so a
    // row is not summed up like a plain item list.
    nilRow.getSequencesMutable().push_back({w.task});
    nilRow.finalize();
    EXPECT_EQ(nilRow.getChecksum(), 0x3496659fbd64ddbfULL);
}

TEST(QueryResult, ChecksumIgnoresAddingOrderButNotRowOrder) {
    Items w;
    QueryResult a(QueryResultType::TRAVERSE), b(QueryResultType::TRAVERSE);
    a.addItem(w.task);
    // The connection brings in file and element as items too, so both results hold the same three
    // items and differ only in the order of arrival.
    a.addConnection(w.file, w.contains, w.element);
    b.addConnection(w.file, w.contains, w.element);
    b.addItem(w.task);
    a.finalize();
    b.finalize();
    EXPECT_EQ(a.getChecksum(), b.getChecksum());

    // Gives the checksum of a fresh SELECT result made of the given rows. The rows have to be in
    // place before finalize(), since getSequencesMutable() throws afterwards.
    auto rows = [&](std::vector<QueryResult::Row> r) {
        QueryResult s(QueryResultType::SELECT);
        s.getSequencesMutable() = std::move(r);
        s.finalize();
        return s.getChecksum();
    };
    const vesk::Item x = w.file, y = w.task;
    EXPECT_NE(rows({{x, y}}), rows({{y, x}})) << "order inside a row counts";
    EXPECT_EQ(rows({{x, vesk::Item(), y}}), rows({{x, y}})) << "null items are skipped";
    // Together with the first check this means that a row is summed up in order by itself, and the
    // rows are then combined in a way that ignores their order.
    EXPECT_EQ(rows({{x}, {y}}), rows({{y}, {x}})) << "row order does not count";
}

// Two cases break both rules at once and so fix the order of the checks: reading rows of an open
// TRAVERSE reports NonFinalizedResult, and adding an item to a finalized SELECT reports
// FinalizedResult. Neither mentions the type.
TEST(QueryResult, GuardsCheckPhaseBeforeType) {
    struct Case {
        const char* name;
        QueryResultType type;
        // Whether the result is finalized before the call is made.
        bool finalize;
        std::function<void(QueryResult&, Items&)> call;
        // The text in the form errorIdOf() builds, with the type's name in parentheses where the
        // message carries it.
        const char* expected;
    };
    const Case cases[] = {
        {"items before finalize", QueryResultType::TRAVERSE, false,
         [](QueryResult& r, Items&) { r.getItems(); }, "vesk:qrvmsg:NonFinalizedResult"},
        {"items of a select", QueryResultType::SELECT, true, [](QueryResult& r, Items&) { r.getItems(); },
         "vesk:qrvmsg:NonAvailableAPI(SELECT)"},
        {"rows of a traverse", QueryResultType::TRAVERSE, true,
         [](QueryResult& r, Items&) { r.getSequences(); }, "vesk:qrvmsg:NonAvailableAPI(TRAVERSE)"},
        {"rows of an open traverse", QueryResultType::TRAVERSE, false,
         [](QueryResult& r, Items&) { r.getSequences(); }, "vesk:qrvmsg:NonFinalizedResult"},
        {"add to an open select", QueryResultType::SELECT, false,
         [](QueryResult& r, Items& w) { r.addItem(w.task); }, "vesk:qrvmsg:NonAvailableAPI(SELECT)"},
        {"add after finalize", QueryResultType::TRAVERSE, true,
         [](QueryResult& r, Items& w) { r.addItem(w.task); }, "vesk:qrvmsg:FinalizedResult"},
        {"add after finalize, wrong type too", QueryResultType::SELECT, true,
         [](QueryResult& r, Items& w) { r.addItem(w.task); }, "vesk:qrvmsg:FinalizedResult"},
        {"rows to change after finalize", QueryResultType::SELECT, true,
         [](QueryResult& r, Items&) { r.getSequencesMutable(); }, "vesk:qrvmsg:FinalizedResult"},
    };
    for (const Case& c : cases) {
        Items w;
        QueryResult r(c.type);
        // Done outside errorIdOf(), so that an exception from finalize() itself cannot pass for
        // the one the case expects.
        if (c.finalize)
            r.finalize();
        EXPECT_EQ(errorIdOf([&] { c.call(r, w); }), c.expected) << c.name;
    }
}

TEST(QueryResult, AddersKeepTheInvariants) {
    Items w;
    QueryResult r(QueryResultType::TRAVERSE);
    // The same file goes in through two adders and must still be listed once, both among the items
    // and among the artifacts.
    r.addItem(w.file);
    r.addArtifact(w.file);
    // The leaf and root adders also feed the general lists: the slot turns up in getSlots() and
    // the task in getTaskEvidences(), though neither is added there directly.
    r.addLeafItem(w.slot);
    r.addRootItem(w.task);
    r.addConnection(w.file, w.contains, w.element);
    r.addConnection(w.element, w.contains, w.slot); // the first connection of a relationship stays
    r.finalize();
    // File, slot and task were added by themselves, and element came in as the right end of the
    // first connection. The repeated file and the ends of the second connection add nothing.
    EXPECT_EQ(r.getItems().size(), 4u);
    EXPECT_EQ(r.getArtifacts().size(), 2u);
    EXPECT_EQ(r.getTaskEvidences().size(), 1u);
    EXPECT_EQ(r.getSlots().size(), 1u);
    ASSERT_EQ(r.getConnections().size(), 1u);
    EXPECT_EQ(r.getConnections()[0].getLeftItem(), w.file);
    EXPECT_EQ(r.getRelationships().size(), 1u);
    EXPECT_TRUE(r.getConnections()[0].isLeftItemSource());
}

// Connections are made on first request: readers asking at once share one list.
TEST(QueryResult, ConnectionsAskedForAtOnceAreMadeOnce) {
    Items w;
    QueryResult r(QueryResultType::TRAVERSE);
    r.addConnection(w.file, w.contains, w.element);
    // Uses the same relationship again, so it must be dropped. That is why the readers below
    // expect one connection, ending in element.
    r.addConnection(w.element, w.contains, w.slot);
    r.finalize();
    std::array<const std::vector<vesk::qrv::Connection>*, 4> seen{};
    std::vector<std::thread> readers;
    readers.reserve(seen.size());
    // s refers to an element of the array, not to a loop copy, so the captured reference stays
    // valid after the iteration. Each thread writes its own element, and the join comes before the
    // first read.
    for (auto& s : seen)
        readers.emplace_back([&r, &s] { s = &r.getConnections(); });
    for (std::thread& t : readers)
        t.join();
    for (const auto* s : seen) {
        // Compares addresses, not contents: a second list with equal connections would fail here.
        EXPECT_EQ(s, seen[0]);
        ASSERT_EQ(s->size(), 1u);
        EXPECT_EQ(s->front().getRightItem(), w.element);
    }
}

// A result knows an element by its uuid, wherever the element lives: a twin under the same uuid in
// another model, or the element itself once destroyed, is the element the result holds already,
// before and after the first of them arrives.
TEST(QueryResult, AnElementIsHeldOncePerUuid) {
    Items w;
    rk::ixo::Model elsewhere = rk::ixo::Model::create();
    const vesk::Artifact twin = vesk::Artifact::Builder(elsewhere).create();
    // From here on twin and file are two elements in two models that share one uuid.
    vesk::testhooks::setElementUuid(twin, w.file.get()->getUuid());
    const vesk::Relationship twinContains = vesk::Relationship::Builder(elsewhere)
                                                .doSetType(vesk::RelationshipType::CONTAINS)
                                                .doSetSourceItem(twin)
                                                .doSetDestinationItem(twin)
                                                .create();
    // The relationship gets a twin in the same way. Its ends are both the artifact twin, so a
    // result that took it as new would show a second connection.
    vesk::testhooks::setElementUuid(twinContains, w.contains.get()->getUuid());
    // Only the case that destroys an element after adding it uses this slot. The cases share the
    // fixture, so an element that others need must not be destroyed there.
    const vesk::Slot gone = vesk::Slot::Builder(w.m).create();
    struct Case {
        const char* name;
        std::function<void(QueryResult&)> add;
        // Expected number of distinct items, counted by uuid.
        std::size_t items;
        // Expected number of relationships and also of connections, since each relationship here
        // brings exactly one connection.
        std::size_t relationships;
    };
    const std::vector<Case> cases = {
        {"twin after the original",
         [&](QueryResult& r) {
             // Five calls, two items: twin has the uuid of file, and the last two calls repeat
             // elements already held.
             r.addItem(w.file);
             r.addItem(twin);
             r.addItem(w.element);
             r.addItem(w.file);
             r.addItem(w.element);
         },
         2, 0},
        {"twin before the original",
         [&](QueryResult& r) {
             // Here the twin is the one held, and the original is taken for the duplicate.
             r.addItem(twin);
             r.addItem(w.file);
             r.addItem(w.element);
             r.addItem(w.element);
         },
         2, 0},
        {"relationship twin",
         [&](QueryResult& r) {
             r.addConnection(w.file, w.contains, w.element);
             // The result has seen only the original so far, so the answer must come from the uuid
             // and not from the element's identity.
             EXPECT_TRUE(r.isRelationshipAlreadyProcessed(twinContains));
             r.addConnection(twin, twinContains, twin);
             r.addRelationship(w.contains);
             EXPECT_TRUE(r.isRelationshipAlreadyProcessed(w.contains));
         },
         2, 1},
        {"destroyed after it was added",
         [&](QueryResult& r) {
             r.addItem(w.task);
             r.addItem(gone);
             // The handle outlives the element. Adding it again, through the general adder or the
             // slot adder, must find the held entry, which leaves task, gone and file: three
             // items.
             gone.get()->destroy();
             r.addItem(gone);
             r.addSlot(gone);
             r.addItem(w.task);
             r.addItem(w.file);
         },
         3, 0},
        {"made again under the uuid of one destroyed after it was added",
         [&](QueryResult& r) {
             const vesk::Slot first = vesk::Slot::Builder(w.m).create();
             r.addItem(first);
             // Copied before the element is destroyed, to be given to its successor below.
             const boost::uuids::uuid uuid = first.get()->getUuid();
             first.get()->destroy();
             const vesk::Slot again = vesk::Slot::Builder(w.m).create();
             vesk::testhooks::setElementUuid(again, uuid);
             // A different, live element under a known uuid. It counts as held, so only file is
             // new and the total is two.
             r.addItem(again);
             r.addItem(w.file);
         },
         2, 0},
        {"a relationship made again under the uuid of one destroyed after it was added",
         [&](QueryResult& r) {
             // Each call makes a new relationship with the same type and ends, so first and again
             // differ as elements until the uuid is copied over.
             const auto derives = [&] {
                 return vesk::Relationship::Builder(w.m)
                     .doSetType(vesk::RelationshipType::DERIVES)
                     .doSetSourceItem(w.file)
                     .doSetDestinationItem(w.task)
                     .create();
             };
             const vesk::Relationship first = derives();
             r.addConnection(w.file, first, w.task);
             const boost::uuids::uuid uuid = first.get()->getUuid();
             first.get()->destroy();
             const vesk::Relationship again = derives();
             vesk::testhooks::setElementUuid(again, uuid);
             EXPECT_TRUE(r.isRelationshipAlreadyProcessed(again));
             r.addConnection(w.file, again, w.task);
         },
         2, 1},
    };
    for (const Case& c : cases) {
        // A fresh result for each case, so the counts include only what that case added.
        QueryResult r(QueryResultType::TRAVERSE);
        c.add(r);
        r.finalize();
        EXPECT_EQ(r.getItems().size(), c.items) << c.name;
        EXPECT_EQ(r.getRelationships().size(), c.relationships) << c.name;
        EXPECT_EQ(r.getConnections().size(), c.relationships) << c.name;
    }
}

TEST(QueryResult, ErrorFlagReadsTheFilesStatusWord) {
    Items w;
    // Sets both status words on each call, so nothing carries over from the call before. The
    // result gets the element alone; file is reached only as its parent artifact.
    auto flagOf = [&](std::uint32_t fileWord, std::uint32_t elementWord) {
        vesk::testhooks::setStatusWord(w.file, fileWord);
        vesk::testhooks::setStatusWord(w.element, elementWord);
        QueryResult r(QueryResultType::TRAVERSE);
        r.addItem(w.element);
        r.finalize();
        return r.hasError();
    };
    // The file's word alone raises the flag, though the file is not in the result. In the next
    // check a nonzero word on the element itself does not.
    EXPECT_TRUE(flagOf(1, 0));
    EXPECT_FALSE(flagOf(0, 7));
    QueryResult select(QueryResultType::SELECT);
    select.finalize();
    EXPECT_FALSE(select.hasError());
    QueryResult open(QueryResultType::TRAVERSE);
    EXPECT_TRUE(open.hasError()) << "until finalized";
}

TEST(QueryResult, ClearKeepsPhaseChecksumAndRows) {
    Items w;
    QueryResult r(QueryResultType::TRAVERSE);
    r.addItem(w.task);
    // Clearing an open result leaves it open, so the next addItem() is accepted and the task no
    // longer counts towards the checksum.
    r.clear();
    r.addItem(w.file);
    r.finalize();
    QueryResult only(QueryResultType::TRAVERSE);
    only.addItem(w.file);
    only.finalize();
    EXPECT_EQ(r.getChecksum(), only.getChecksum()) << "only what came after clear counts";
    const auto sum = r.getChecksum();
    r.clear();
    // Finalizing again must not compute the checksum anew: over the emptied lists it would come
    // out as 0, the value of a result without items.
    r.finalize();
    EXPECT_EQ(r.getChecksum(), sum);
    EXPECT_TRUE(r.getItems().empty());
    // A number outside the types used here gives an empty string instead of an exception.
    EXPECT_EQ(QueryResult::toString(QueryResultType{7}), "");
}

// The lists share references (a connection's ends are in the item list too): whatever a result
// went through, it gives back exactly what it took, and keeps what it lists alive meanwhile.
TEST(QueryResult, GivesBackEveryReferenceItTook) {
    // UNREAD: finalized, its connections never asked for.
    enum class End {
        DESTROYED,
        FINALIZED_THEN_DESTROYED,
        UNREAD_THEN_DESTROYED,
        CLEARED,
        FINALIZED_THEN_CLEARED,
        UNREAD_THEN_CLEARED,
        // The leaf list is edited through getLeafItemsMutable(), past the adders, then cleared and
        // filled again.
        LEAVES_CHANGED
    };
    // An element of another model makes the result find its elements by uuid from then on.
    for (const bool twoModels : {false, true})
        for (const End end :
             {End::DESTROYED, End::FINALIZED_THEN_DESTROYED, End::UNREAD_THEN_DESTROYED, End::CLEARED,
              End::FINALIZED_THEN_CLEARED, End::UNREAD_THEN_CLEARED, End::LEAVES_CHANGED}) {
            Items w;
            Items other;
            const vesk::SharedProperty property =
                vesk::SharedProperty::Builder(w.m).doSetName("owner").doSetValue(u"me").create();
            // Built before the counts are read, so references it takes itself are in both readings
            // and cancel out. The failure message gives an index into this list: 0 is file, 4 is
            // contains, 6 is the task of the other model.
            const std::vector<rk::ixo::ModelElement> all{w.file,     w.element, w.task,    w.slot,
                                                         w.contains, property,  other.task};
            std::vector<std::uint32_t> before;
            before.reserve(all.size());
            for (const rk::ixo::ModelElement& e : all)
                before.push_back(e.get()->referenceCount());
            // Lives outside the block, so in the cases that set it a connection outlasts its
            // result. It has to be reset before the counts are compared, or its own references
            // would show up as a leak.
            vesk::qrv::Connection kept;
            {
                auto r = std::make_unique<QueryResult>(QueryResultType::TRAVERSE);
                // Several elements go in through more than one adder on purpose: element arrives
                // as a leaf, as an artifact and as an end of the connection, and the result must
                // give back as much as it took for all of these.
                r->addRootItem(w.file);
                r->addLeafItem(w.element);
                r->addArtifact(w.element);
                r->addTaskEvidence(w.task);
                r->addSlot(w.slot);
                r->addRelationship(w.contains);
                r->addConnection(w.file, w.contains, w.element);
                // The null end must neither be listed nor counted, and the rejected connection
                // must leave no reference behind on slot.
                r->addConnection(vesk::Item(), w.contains, w.slot); // the relationship's connection is there
                r->addSharedProperty(property);
                if (twoModels)
                    r->addItem(other.task);
                if (end == End::LEAVES_CHANGED) {
                    std::vector<vesk::Item>& leaves = r->getLeafItemsMutable();
                    // Needs a leaf in the list; the one added above is element. Its reference goes
                    // with the erased entry, so the result must not give it back a second time.
                    leaves.erase(leaves.begin());
                    leaves.push_back(w.task);
                    // The list now holds the task twice, and both entries have a reference to
                    // return.
                    leaves.push_back(w.task);
                    r->addLeafItem(w.file);
                    r->clear();
                    // Added after clear(), so the destructor has something new to give back
                    // besides what clear() already returned.
                    r->addLeafItem(w.slot);
                }
                if (end == End::FINALIZED_THEN_DESTROYED || end == End::FINALIZED_THEN_CLEARED) {
                    r->finalize();
                    // A copy that holds its connection beyond clear() and the end of the result.
                    // Asking for the list also makes the connections, unlike the unread cases.
                    kept = r->getConnections().front();
                }
                if (end == End::UNREAD_THEN_DESTROYED || end == End::UNREAD_THEN_CLEARED)
                    r->finalize();
                if (end == End::CLEARED || end == End::FINALIZED_THEN_CLEARED ||
                    end == End::UNREAD_THEN_CLEARED)
                    r->clear();
                if (end == End::UNREAD_THEN_CLEARED) {
                    // Connections that were waiting to be made are dropped by clear() and must not
                    // appear on a late first request.
                    EXPECT_TRUE(r->getConnections().empty());
                }
            }
            kept = vesk::qrv::Connection();
            for (std::size_t i = 0; i < all.size(); ++i)
                EXPECT_EQ(all[i].get()->referenceCount(), before[i])
                    << twoModels << " " << static_cast<int>(end) << " element " << i;
        }
}

TEST(QueryResult, KeepsWhatItListsAliveAfterTheModelLetsGo) {
    // On the heap, so that the model and its handles can go while the result is still in use.
    auto w = std::make_unique<Items>();
    QueryResult r(QueryResultType::TRAVERSE);
    r.addRootItem(w->file);
    r.addConnection(w->file, w->contains, w->element);
    r.addTaskEvidence(w->task);
    r.finalize();
    // Kept by value, because the fixture that leads to the element is gone when it is compared.
    const rk::ixo::Uuid elementId = w->element.get()->getUuid();
    w->contains->destroy();
    w->element->destroy();
    w.reset(); // the model and the fixture's handles: only the result holds the elements now
    ASSERT_EQ(r.getConnections().size(), 1u);
    const vesk::qrv::Connection& c = r.getConnections().front();
    EXPECT_EQ(c.getRightItem().get()->getUuid(), elementId);
    // The relationship is still held and can be asked, but it stays marked as destroyed: keeping
    // an element alive does not bring it back into a model.
    EXPECT_FALSE(c.getRelationship().get()->isLive());
    EXPECT_EQ(r.getRootItems().front(), c.getLeftItem());
    EXPECT_EQ(r.getTaskEvidences().size(), 1u);
    // File came in as a root and element only as an end of the connection, yet both are still
    // listed as artifacts.
    EXPECT_EQ(r.getArtifacts().size(), 2u);
}

TEST(Connection, EndsFollowTheRelationshipsDirection) {
    Items w;
    vesk::qrv::Connection along(w.file, w.contains, w.element);
    // The left item is element but the relationship starts at file, so the source is the right
    // item. Left and right tell the order of the arguments, not the direction.
    vesk::qrv::Connection against(w.element, w.contains, w.file);
    EXPECT_EQ(along.getSourceItem(), w.file);
    EXPECT_FALSE(against.isLeftItemSource());
    EXPECT_EQ(against.getSourceItem(), w.file);
    EXPECT_EQ(against.getDestinationItem(), w.element);
    vesk::qrv::Connection none;
    EXPECT_FALSE(none.isLeftItemSource());
    // Without a relationship the left item is not the source, so the source falls to the right
    // item, which here is the default one.
    EXPECT_EQ(none.getSourceItem(), none.getRightItem());
}

// A result outlives the graph it describes, and a cached one outlasts edits: its connections keep
// telling source from destination after their relationship is removed or its model is gone.
TEST(Connection, KeepsItsDirectionOnceItsRelationshipIsGone) {
    using Connections = std::vector<vesk::qrv::Connection>;
    const struct {
        const char* name;
        bool readBefore; // the connections are first read while the relationship lives
        bool wholeModel; // the model goes, rather than the relationship alone
    } cases[] = {
        {"relationship removed, read before", true, false},
        {"relationship removed, read after", false, false},
        {"model gone, read before", true, true},
        {"model gone, read after", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = std::make_unique<Items>();
        // Handles of their own, so the ends can still be compared after the fixture is reset.
        const vesk::Artifact file = w->file, element = w->element;
        QueryResult along(QueryResultType::TRAVERSE), against(QueryResultType::TRAVERSE);
        along.addConnection(file, w->contains, element);
        against.addConnection(element, w->contains, file);
        along.finalize();
        against.finalize();
        // Built directly while the relationship exists, in both directions, to check that a
        // connection keeps its direction without a result behind it.
        Connections made{vesk::qrv::Connection(file, w->contains, element),
                         vesk::qrv::Connection(element, w->contains, file)};
        // The returned lists are ignored; the calls only make the connections now. Without them
        // the first request comes after the removal, and the direction must have been noted when
        // the connection was added or the result finalized.
        if (c.readBefore) {
            along.getConnections();
            against.getConnections();
        }
        if (c.wholeModel)
            w.reset();
        else
            w->contains->destroy();
        const std::array<const Connections*, 3> lists{&along.getConnections(), &against.getConnections(),
                                                      &made};
        for (const Connections* list : lists) {
            for (const vesk::qrv::Connection& connection : *list) {
                // One check fits both directions: file on the left must give true, as in along,
                // and element on the left must give false, as in against.
                EXPECT_EQ(connection.isLeftItemSource(), connection.getLeftItem() == file);
                EXPECT_EQ(connection.getSourceItem(), file);
                EXPECT_EQ(connection.getDestinationItem(), element);
            }
        }
    }
}

} // namespace
