/*
 * Checks the traffic between a model and an attached data source, using a double that logs its
 * calls and serves rows from a list. Lookups that miss in the model go to the double, which
 * answers by materialising rows back into the same model. Changes made in the model reach the
 * double as notifications, and transactions as begin and commit. Most tests compare the whole log
 * with an ordered list, so an extra, missing or misplaced call fails them.
 */
#include "support/DataSourceDouble.hpp"

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/query/Query.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rk::ixo::Model;
using rk::ixo::ModelElementImpl;
using rk::ixo::ModelImpl;
using rk::ixo::Uuid;
using rk::ixo::Value;

// Records what the model tells it and answers lazy reads from a list of stored artifacts.
class RecordingSource : public vesk::qrv::test::DataSourceDouble {
public:
    // The callbacks in order of arrival. Entries for a property carry its name, so setting the
    // type is logged as "changed Type".
    std::vector<std::string> calls;
    // One row of the pretend store. loadByUuid matches uuid, which also becomes the element's own
    // uuid; loadByKey matches id, which is set on the Artifact.
    struct Stored {
        Uuid uuid;
        Uuid id;
    };
    // Loading does not remove a row, so asking twice for the same one succeeds twice and shows in
    // the log as two entries.
    std::vector<Stored> stored;

    void elementCreated(const ModelElementImpl&) override { calls.push_back("created"); }
    void elementChanged(const ModelElementImpl&, const rk::ixo::meta::Property& p) override {
        // Built from an iterator range, so each character is converted to char by itself; this
        // holds for ASCII names such as Type.
        calls.push_back("changed " + std::string(p.getName().begin(), p.getName().end()));
    }
    void elementDestroyed(const ModelElementImpl&) override { calls.push_back("destroyed"); }
    void allElementsDestroyed() override { calls.push_back("all destroyed"); }
    void beginTransaction() override { calls.push_back("begin"); }
    void commitTransaction() override { calls.push_back("commit"); }
    // The request is logged before the search, so a miss leaves an entry too and then gives null.
    ModelElementImpl* loadByUuid(ModelImpl& model, const Uuid& uuid) override {
        calls.push_back("load by uuid");
        for (const Stored& s : stored)
            if (s.uuid == uuid)
                return materialize(model, s);
        return nullptr;
    }
    // Returns nothing: matching rows reach the caller only by being materialised into the model.
    // The list of classes is not looked at.
    void loadByKey(ModelImpl& model, const std::vector<const rk::ixo::meta::MetaClass*>&,
                   const rk::ixo::meta::Property& p, const Value& value) override {
        // A lookup by id gets a fixed wording; one by another property is logged with its name, as
        // in "load by SourceItem".
        if (p == vesk::Item::id())
            calls.push_back("load by key");
        else
            calls.push_back("load by " + std::string(p.getName().begin(), p.getName().end()));
        // A value that holds no Uuid gives a null pointer here and matches no row. The comparison
        // is with the row's id whatever the property is.
        for (const Stored& s : stored)
            if (const auto* id = std::get_if<Uuid>(&value.payload()); id != nullptr && s.id == *id)
                materialize(model, s);
    }
    // Logs the request and fills nothing in, which is how a test gets a proxy that the store
    // cannot load.
    void resolve(ModelImpl&, ModelElementImpl&) override { calls.push_back("resolve"); }
    void detach() override { calls.push_back("detach"); }

    // Brings a row into the model as an Artifact, which makes the cast below valid. The id is set
    // inside the callback, while the element is being loaded, and such a write is not reported
    // back to the source. The sequence decides the place in listings; the default of 1 serves
    // tests that do not look at order.
    ModelElementImpl* materialize(ModelImpl& model, const Stored& s, std::uint64_t sequence = 1) {
        return model.materialize(vesk::Artifact::metaClass(), s.uuid, sequence, [&](ModelElementImpl& e) {
            static_cast<vesk::ArtifactImpl&>(e).setId(s.id);
        });
    }
};

// A fresh model with a recording source attached. With toModel 2 a lookup may ask the source on a
// miss, with 0 it may not; with toSource 1 changes are reported, with 0 they are not. The struct
// keeps its own share of the source, so the log can still be read after the model has let go of
// it.
struct Attached {
    Model model = Model::create();
    std::shared_ptr<RecordingSource> source = std::make_shared<RecordingSource>();
    Attached(int toModel, int toSource) { model->attachDataSource(source, toModel, toSource, 0); }
};

TEST(DataSource, WritesThroughOnlyWhenAskedTo) {
    // Lazy loading is on in both rounds, so the empty log expected for 0 also shows that it does
    // not bring writing through with it.
    for (int toSource : {0, 1}) {
        Attached a(2, toSource);
        vesk::Artifact art = vesk::Artifact::Builder(a.model).create();
        art->setType("x");
        art->destroy();
        const std::vector<std::string> expected =
            toSource == 1 ? std::vector<std::string>{"created", "changed Type", "destroyed"}
                          : std::vector<std::string>{};
        EXPECT_EQ(a.source->calls, expected) << "to data source " << toSource;
    }
}

TEST(DataSource, NestedTransactionsCommitOnceAtTheOutermost) {
    Attached a(2, 1);
    {
        auto outer = a.model->beginTransaction(false);
        {
            auto inner = a.model->beginTransaction(false);
            vesk::Artifact::Builder(a.model).create();
            inner.commit();
        }
        // By now inner has been committed and has also gone out of scope, yet the depth fell by
        // one only: its destructor must not end the transaction a second time.
        EXPECT_EQ(a.model->transactionDepth(), 1);
        // Left without commit: it still ends, and the store follows the model.
    }
    EXPECT_EQ(a.model->transactionDepth(), 0);
    // The one commit comes from outer leaving its scope. The commit of inner was not passed on, as
    // the depth was still above zero.
    EXPECT_EQ(a.source->calls, (std::vector<std::string>{"begin", "created", "commit"}));
}

TEST(DataSource, LazyLookupsAskTheStoreOnAMissOnly) {
    Attached a(2, 1);
    const Uuid uuid = rk::ixo::newRandomUuid();
    const Uuid id = rk::ixo::newRandomUuid();
    a.source->stored.push_back({uuid, id});

    // This has to come before the query: once the row is loaded, behaviour 0 would find the
    // element too.
    EXPECT_FALSE(a.model->findElement(uuid, 0)) << "behaviour 0 stays in the model";
    rk::ixo::query::Query<vesk::Artifact> byId(a.model);
    byId.constrain(vesk::Item::id(), 0, Value(rk::ixo::meta::Type::uuid(), id));
    vesk::Artifact loaded = byId.singleResult();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getUuid(), uuid);
    EXPECT_EQ(a.model->size(), 1u);
    EXPECT_EQ(byId.singleResult(), loaded) << "found in the model the second time";
    EXPECT_EQ(a.model->findElement(uuid, 1), loaded);
    // Three successful lookups leave one entry: the first query loaded the row, and the model
    // answered the other two.
    EXPECT_EQ(a.source->calls, (std::vector<std::string>{"load by key"}))
        << "materialising writes nothing back";
}

TEST(DataSource, WithoutLazyLoadingTheStoreIsNotAsked) {
    Attached a(0, 1);
    const Uuid uuid = rk::ixo::newRandomUuid();
    a.source->stored.push_back({uuid, uuid});
    // Behaviour 1 permits a load and a matching row exists, but the toModel setting of 0 overrules
    // both.
    EXPECT_FALSE(a.model->findElement(uuid, 1));
    EXPECT_TRUE(a.source->calls.empty());
}

TEST(DataSource, ClearingTellsTheStoreOnceAndDestroyingOnlyDetaches) {
    Attached a(2, 1);
    vesk::Artifact::Builder(a.model).create();
    vesk::Artifact::Builder(a.model).create();
    // Drops the two "created" entries, so that the next comparison sees the clearing alone.
    a.source->calls.clear();
    a.model->destroyAllContents();
    // One call stands for both elements; there is no "destroyed" entry for each.
    EXPECT_EQ(a.source->calls, (std::vector<std::string>{"all destroyed"}));
    EXPECT_EQ(a.model->getDataSource(), a.source.get());

    // The model must hold something here, or a destroy that wrote through might have nothing to
    // report and pass unnoticed.
    vesk::Artifact::Builder(a.model).create();
    a.source->calls.clear();
    a.model->destroy();
    EXPECT_EQ(a.source->calls, (std::vector<std::string>{"detach"})) << "the store keeps its contents";
    EXPECT_EQ(a.model->getDataSource(), nullptr);
}

// Taking a model apart, or clearing it, destroys every element whatever the gaps that removals left
// in their sequences, proxies among them (a proxy left behind is a leak that the sanitizers report).
TEST(DataSource, DestroyingOrClearingTheModelDestroysEveryElement) {
    // An element is kept when its index is a multiple of keepEvery. With 300 made and 40, indexes
    // 0, 40 and so on to 280 stay: 8 elements among 292 gaps. With 1 there are no gaps.
    struct Case {
        const char* label;
        int made;
        int keepEvery; // the others are destroyed first
        bool clear;
    };
    for (const Case& c : {Case{"dense", 50, 1, false}, Case{"mostly removed", 300, 40, false},
                          Case{"cleared", 50, 1, true}, Case{"cleared, mostly removed", 300, 40, true}}) {
        SCOPED_TRACE(c.label);
        Attached a(2, 1);
        // These handles outlive the destruction, so the state of each kept element can be read
        // afterwards.
        std::vector<rk::ixo::ModelElement> kept;
        std::size_t proxies = 0;
        for (int i = 0; i < c.made; ++i) {
            vesk::Artifact made = vesk::Artifact::Builder(a.model).create();
            if (i % c.keepEvery == 0)
                kept.emplace_back(made);
            else
                made->destroy();
            // Held by no handle, which would load it: a proxy stays one.
            if (i % 25 == 0)
                proxies += a.model->findOrCreateProxy(vesk::Artifact::metaClass(), rk::ixo::newRandomUuid())
                               ->isProxy();
        }
        // Guards the setup: 50 elements should bring 2 proxies and 300 should bring 12. With none,
        // the case would no longer cover proxies.
        ASSERT_GT(proxies, 0u);
        if (c.clear)
            a.model->destroyAllContents();
        else
            a.model->destroy();
        for (const rk::ixo::ModelElement& e : kept) {
            EXPECT_FALSE(e->isLive());
            EXPECT_FALSE(e->getModel()) << "destroyed, it belongs to no model";
        }
    }
}

TEST(DataSource, ProxiesAreFoundButNotListedUntilLoaded) {
    Attached a(2, 1);
    const Uuid uuid = rk::ixo::newRandomUuid();
    ModelElementImpl* proxy = a.model->findOrCreateProxy(vesk::Artifact::metaClass(), uuid);
    EXPECT_TRUE(proxy->isProxy());
    EXPECT_EQ(rk::ixo::query::Query<vesk::Artifact>(a.model).count(), 0u);
    // The same uuid fills the existing proxy in place instead of making a second element, so the
    // pointer taken above stays good and stops being a proxy. The null callback means no values
    // are set.
    a.model->materialize(vesk::Artifact::metaClass(), uuid, 1, nullptr);
    EXPECT_FALSE(proxy->isProxy());
    EXPECT_EQ(rk::ixo::query::Query<vesk::Artifact>(a.model).count(), 1u);
    EXPECT_TRUE(a.source->calls.empty()) << "materialising writes nothing back";
}

// What a lookup hands out is loaded: a proxy the store holds nothing for reads as a destroyed
// element, as a reference to an element destroyed in memory does.
TEST(DataSource, AProxyTheStoreCannotFillEndsDestroyed) {
    Attached a(2, 1);
    const Uuid uuid = rk::ixo::newRandomUuid();
    const rk::ixo::ModelElement proxy(a.model->findOrCreateProxy(vesk::Artifact::metaClass(), uuid));
    EXPECT_FALSE(a.model->findElement(uuid, 0));
    // One entry covers taking the handle and the lookup together: a proxy that could not be filled
    // is not tried again.
    EXPECT_EQ(a.source->calls, (std::vector<std::string>{"resolve"}));
    EXPECT_FALSE(proxy.get()->isLive());
    EXPECT_FALSE(proxy.get()->isProxy());
    // The model has dropped the uuid, while the handle still lets the destroyed object be read.
    EXPECT_EQ(a.model->peek(uuid), nullptr);
}

// Each collection of an element from the store is asked for once, when it is first read; a value
// that no element has is asked for again.
TEST(DataSource, TheStoreIsAskedForEachCollectionOnceAndForAMissEachTime) {
    Attached a(2, 1);
    const Uuid uuid = rk::ixo::newRandomUuid();
    a.source->stored.push_back({uuid, rk::ixo::newRandomUuid()});
    const vesk::Artifact loaded = vesk::handle_cast<vesk::Artifact>(a.model->findElement(uuid, 1));
    ASSERT_TRUE(loaded);
    // Six reads must give three entries. The double makes only Artifacts, so the relationship
    // collections stay empty, and an empty answer has to be remembered as loaded too.
    for (int twice = 0; twice < 2; ++twice) {
        (void)loaded->getOutgoingRelationships().size();
        (void)loaded->getIncomingRelationships().size();
        (void)loaded->hasSharedData("unit");
    }
    rk::ixo::query::Query<vesk::Artifact> unknown(a.model);
    unknown.constrain(vesk::Item::id(), 0, Value(rk::ixo::meta::Type::uuid(), rk::ixo::newRandomUuid()));
    EXPECT_FALSE(unknown.singleResult());
    EXPECT_FALSE(unknown.singleResult());
    EXPECT_EQ(a.source->calls,
              (std::vector<std::string>{"load by uuid", "load by SourceItem", "load by DestinationItem",
                                        "load by Associations", "load by key", "load by key"}));
}

// Elements come from a store in the order they are asked for; the model lists them in the order
// they were made, which the store recorded.
TEST(DataSource, ElementsListInTheOrderTheyWereMadeWhateverTheOrderOfLoading) {
    Attached a(2, 1);
    std::vector<RecordingSource::Stored> made;
    made.reserve(4);
    for (int i = 0; i < 4; ++i)
        made.push_back({rk::ixo::newRandomUuid(), rk::ixo::newRandomUuid()});
    // Rows arrive as 2, 0, 3, 1 with sequences 12, 10, 13, 11. Ordering by sequence gives made[0]
    // to made[3]; ordering by arrival would put made[2] first.
    for (const std::size_t i : {2u, 0u, 3u, 1u})
        a.source->materialize(*a.model.get(), made[i], 10 + i);
    std::vector<Uuid> order;
    for (const vesk::Artifact& e : rk::ixo::query::Query<vesk::Artifact>(a.model).toVector())
        order.push_back(e->getUuid());
    EXPECT_EQ(order, (std::vector<Uuid>{made[0].uuid, made[1].uuid, made[2].uuid, made[3].uuid}));
    // The new element needs a sequence above 13, the highest one loaded, or it would be listed
    // among the stored ones or before them.
    const vesk::Artifact added = vesk::Artifact::Builder(a.model).create();
    EXPECT_EQ(rk::ixo::query::Query<vesk::Artifact>(a.model).toVector().back(), added)
        << "a new element comes after the stored ones";
}

} // namespace
