// The model against a store that refuses a write: what the store cannot take does not happen in
// the model either, and nothing is left half made, half destroyed or leaked.
#include "FaultSupport.hpp"

#include "support/DataSourceDouble.hpp"
#include <zel_datasource/Messages.hpp>

#include <corvel/core/except/Exception.hpp>
#include <rk/ixo/query/Query.hpp>

namespace vesk::qrv::fault {
namespace {

class RefusingStore : public test::DataSourceDouble {
public:
    bool refuseCreate = false, refuseDestroy = false, refuseBegin = false;
    int begins = 0, commits = 0;

    void elementCreated(const rk::ixo::ModelElementImpl&) override { refuse(refuseCreate); }
    void elementDestroyed(const rk::ixo::ModelElementImpl&) override { refuse(refuseDestroy); }
    void beginTransaction() override {
        refuse(refuseBegin);
        ++begins;
    }
    void commitTransaction() override { ++commits; }

private:
    static void refuse(bool refusing) {
        if (refusing)
            corvel::core::except::throwMessage(zel_datasource::msg::WriteFailed("disk full"));
    }
};

struct Fixture {
    rk::ixo::Model model = rk::ixo::Model::create();
    std::shared_ptr<RefusingStore> store = std::make_shared<RefusingStore>();
    vesk::ArtifactStorage storage;
    Fixture() {
        model->attachDataSource(store, 2, 1, 0);
        storage = vesk::ArtifactStorage::Builder(model).doSetCustomId("ws").create();
    }
    vesk::Artifact file(const std::u16string& address) const {
        return vesk::Artifact::Builder(model).doSetAddress(address).doSetStorage(storage).create();
    }
};

// The builder links the new file into its storage before the store hears of it: refused, the file
// is unlinked and gone, and the storage never points at freed memory.
TEST(FailingStore, AnElementTheStoreCannotTakeIsNotMade) {
    Fixture f;
    const vesk::Artifact kept = f.file(u"/kept.mdl");
    f.store->refuseCreate = true;
    EXPECT_EQ(FaultTest::describedErrorOf([&] { f.file(u"/refused.mdl"); }),
              "vyt_zel:datasource:WriteFailed(\"disk full\")");
    EXPECT_EQ(f.storage->getArtifacts(), std::vector<vesk::Artifact>{kept});
    EXPECT_EQ(collectAllArtifacts(f.model).size(), 1u);
    f.store->refuseCreate = false;
    EXPECT_TRUE(f.file(u"/refused.mdl"));
    EXPECT_EQ(collectAllArtifacts(f.model).size(), 2u);
}

// Refused removal: the element stays whole and in its place, and goes later once the store takes
// it. Before, it left the model without being released: still live, and leaked.
TEST(FailingStore, AnElementTheStoreCannotRemoveStaysWhole) {
    Fixture f;
    const vesk::Artifact file = f.file(u"/a.mdl");
    f.store->refuseDestroy = true;
    EXPECT_EQ(FaultTest::errorOf([&] { file->destroy(); }), "vyt_zel:datasource:WriteFailed");
    EXPECT_TRUE(file->isLive());
    EXPECT_EQ(f.model->findElement(file->getUuid(), 0), rk::ixo::ModelElement(file));
    EXPECT_EQ(f.storage->getArtifacts(), std::vector<vesk::Artifact>{file});
    f.store->refuseDestroy = false;
    file->destroy();
    EXPECT_FALSE(file->isLive());
    EXPECT_TRUE(f.storage->getArtifacts().empty());
}

// A transaction the store cannot begin is not left open in the model, where it would keep every
// later transaction from reaching the store.
TEST(FailingStore, ATransactionTheStoreCannotBeginLeavesNoneOpen) {
    Fixture f;
    f.store->refuseBegin = true;
    EXPECT_EQ(FaultTest::errorOf([&] { (void)f.model->beginTransaction(false); }),
              "vyt_zel:datasource:WriteFailed");
    f.store->refuseBegin = false;
    {
        auto tx = f.model->beginTransaction(false);
        tx.commit();
    }
    EXPECT_EQ(f.store->begins, 1);
    EXPECT_EQ(f.store->commits, 1);
}

// What a store's row decodes to is set by an initialiser, which may fail part way (a reference to
// a class no one knows): what it linked the element into lets go of it again. Found by
// fuzz_store_open, where the item's collection held the freed relationship.
TEST(FailingStore, AnElementWhoseInitialiserFailsIsUnlinkedFromOthers) {
    const rk::ixo::Model model = rk::ixo::Model::create();
    const vesk::TaskEvidence run = vesk::TaskEvidence::Builder(model).doSetType("run").create();
    EXPECT_THROW(model->createElement(vesk::Relationship::metaClass(), nullptr,
                                      [&](rk::ixo::ModelElementImpl& e) {
                                          static_cast<vesk::RelationshipImpl&>(e).setSourceItem(run);
                                          throw std::runtime_error("a row that does not decode");
                                      }),
                 std::runtime_error);
    EXPECT_TRUE(run->getOutgoingRelationships().empty());
    EXPECT_EQ(rk::ixo::query::Query<vesk::Relationship>(model).count(), 0u);
}

// A stored element whose reference names the element itself makes a proxy of that uuid while the
// element is being made: refused, instead of an element the model never holds and no one frees.
TEST(FailingStore, AnInitialiserThatMakesItsOwnUuidIsRefused) {
    const rk::ixo::Model model = rk::ixo::Model::create();
    const rk::ixo::Uuid id = rk::ixo::newRandomUuid();
    EXPECT_EQ(FaultTest::errorOf([&] {
                  model->createElement(vesk::Relationship::metaClass(), &id, [&](rk::ixo::ModelElementImpl&) {
                      model->findOrCreateProxy(vesk::Artifact::metaClass(), id);
                  });
              }),
              "rkx:messages:DuplicateElementUuid");
    EXPECT_TRUE(model->peek(id)->isProxy());
}

} // namespace
} // namespace vesk::qrv::fault
