/*
 * Checks that what one model writes to a store file is what another model on the same file reads.
 * The usual pattern is to work in a block, let the model end, then attach a new model to the file,
 * so that results come from the store and not from memory. Other tests keep two models open at
 * once to see when writes become visible. The refusal tests build a file by hand, expect an error
 * id from attaching, and compare the file's bytes before and after.
 */
#include "StoreFixture.hpp"

#include <vesk/TestHooks.hpp>

#include <vesk/MetaPackageVesk.hpp>

#include <sqlite3.h>

namespace {

using rk::ixo::Model;
using rk::ixo::Uuid;
using storetest::StoreTest;

// Puts n in the last byte and a fixed 0x42 in the first, so that uuidFrom(0) is not the nil uuid.
// The cast keeps eight bits of n: values from 0 to 255 give distinct uuids, and 256 would give
// uuidFrom(0) again.
Uuid uuidFrom(int n) {
    Uuid u{};
    u.data[15] = static_cast<std::uint8_t>(n);
    u.data[0] = 0x42;
    return u;
}

TEST_F(StoreTest, ASecondModelFindsWhatTheFirstWrote) {
    const std::u16string file = path();
    Uuid fileUuid, elementUuid, evidenceUuid;
    {
        // The model and the element handles end with this block. Just the three uuids are carried
        // out of it, so the second model has to get everything else from the file.
        Model m = open(file);
        auto storage = vesk::ArtifactStorage::Builder(m).doSetCustomId("ws").doSetId(uuidFrom(1)).create();
        auto f = vesk::Artifact::Builder(m)
                     .doSetId(uuidFrom(2))
                     .doSetType("kf_model_file")
                     .doSetAddress(u"/a/model.mdl")
                     .doSetStorage(storage)
                     .doSetCustomData(u"LinkType", u"Implement")
                     .doSetProperty(u"HasSimResult", u"")
                     .create();
        auto e = vesk::Artifact::Builder(m)
                     .doSetId(uuidFrom(3))
                     .doSetType("kf_block_diagram")
                     .doSetParentArtifact(f)
                     .create();
        auto t = vesk::TaskEvidence::Builder(m)
                     .doSetId(uuidFrom(4))
                     .doSetType("kf_test_sim")
                     .doSetTime(77)
                     .create();
        vesk::Relationship::Builder(m)
            .doSetType(vesk::RelationshipType::CONTAINS)
            .doSetSourceItem(f)
            .doSetDestinationItem(e)
            .create();
        vesk::Relationship::Builder(m)
            .doSetType(vesk::RelationshipType::DERIVES)
            .doSetSourceItem(t)
            .doSetDestinationItem(f)
            .create();
        // Set through a test hook after creation, so the 3 read back below shows that this change
        // was stored as well.
        vesk::testhooks::setStatusWord(f, 3);
        f->setType("kf_model_file"); // a change after creation is written too
        fileUuid = f->getUuid();
        elementUuid = e->getUuid();
        evidenceUuid = t->getUuid();
    }
    Model m = open(file);
    EXPECT_EQ(m->size(), 0u) << "nothing is loaded on attach";
    // The query brings the element into the model, which was empty on the line before.
    vesk::Artifact f = byId<vesk::Artifact>(m, uuidFrom(2));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getUuid(), fileUuid);
    EXPECT_EQ(f->getAddress(), u"/a/model.mdl");
    EXPECT_EQ(f->getType(), "kf_model_file");
    EXPECT_EQ(f->statusWord, 3u);
    ASSERT_NE(f->findCustomData(u"LinkType"), nullptr);
    EXPECT_TRUE(f->hasProperty(u"HasSimResult"));
    EXPECT_TRUE(f->getIsFile());
    ASSERT_TRUE(f->getStorage());
    EXPECT_EQ(f->getStorage()->getCustomId(), "ws") << "a proxy resolves on read";

    // The file came with its relationships; their far ends load when read.
    ASSERT_EQ(f->getOutgoingRelationships().size(), 1u);
    ASSERT_EQ(f->getIncomingRelationships().size(), 1u);
    vesk::Item element = f->getOutgoingRelationships().front()->getDestinationItem();
    EXPECT_EQ(element.get()->getUuid(), elementUuid);
    EXPECT_EQ(element->getType(), "kf_block_diagram");
    vesk::Item evidence = f->getIncomingRelationships().front()->getSourceItem();
    EXPECT_EQ(evidence.get()->getUuid(), evidenceUuid);
    EXPECT_EQ(vesk::handle_cast<vesk::TaskEvidence>(evidence)->getTime(), 77u);
    // Looking up by uuid must give the same element that was reached through the relationship, not
    // a second one made from the same stored data.
    EXPECT_EQ(m->findElement(elementUuid, 1), element);
}

TEST_F(StoreTest, RemovalsAndClearingReachTheStore) {
    const std::u16string file = path();
    {
        Model m = open(file);
        // Created and destroyed in the same model: the store must have dropped the element by the
        // time the next model looks.
        vesk::TaskEvidence::Builder(m).doSetId(uuidFrom(1)).create()->destroy();
        vesk::TaskEvidence::Builder(m).doSetId(uuidFrom(2)).create();
    }
    {
        Model m = open(file);
        EXPECT_FALSE(byId<vesk::TaskEvidence>(m, uuidFrom(1)));
        EXPECT_TRUE(byId<vesk::TaskEvidence>(m, uuidFrom(2)));
        // This model has asked for two elements by uuid and holds no others of its own. Clearing
        // must empty the store too, which the third model checks.
        m->destroyAllContents();
    }
    Model m = open(file);
    EXPECT_FALSE(byId<vesk::TaskEvidence>(m, uuidFrom(2)));
}

// A writing model is opened and dropped first, so that the reading one finds a store to attach to.
TEST_F(StoreTest, AReadingModelWritesNothing) {
    const std::u16string file = path();
    { open(file); }
    {
        // With 0 as the last argument the evidence stays in this model's memory and is gone when
        // the block ends.
        Model m = open(file, 0);
        vesk::TaskEvidence::Builder(m).doSetId(uuidFrom(1)).create();
    }
    Model m = open(file);
    EXPECT_FALSE(byId<vesk::TaskEvidence>(m, uuidFrom(1)));
}

TEST_F(StoreTest, ATransactionIsOneStoreTransaction) {
    const std::u16string file = path();
    Model writer = open(file);
    // The argument says whether the transaction is read-only; false begins a writing one.
    auto tx = writer->beginTransaction(false);
    vesk::TaskEvidence::Builder(writer).doSetId(uuidFrom(1)).create();
    // Each check attaches a new model, so neither the writer's memory nor an earlier answer can
    // decide the result.
    EXPECT_FALSE(byId<vesk::TaskEvidence>(open(file, 0), uuidFrom(1))) << "not visible before the commit";
    tx.commit();
    EXPECT_TRUE(byId<vesk::TaskEvidence>(open(file, 0), uuidFrom(1)));
}

// Runs SQL on the file through SQLite itself, so that a case can build contents the data source
// would not write.
void execute(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Stores of another version, of the package or of the store's own layout: refused as such, so that
// the graph keeps them aside, and never misread.
TEST_F(StoreTest, AStoreOfAnotherVersionIsRefusedUntouched) {
    // Each function gets the path of a file that does not exist yet and leaves a store there that
    // must be refused.
    const std::pair<const char*, std::function<void(const std::u16string&)>> cases[] = {
        {"another package version",
         [](const std::u16string& f) { zel_datasource::DataSource::writeEmptyStore(f, "0.9"); }},
        {"the first store format",
         [](const std::u16string& f) {
             // Built by hand, since writeEmptyStore lets the caller choose the package version but
             // not the store format.
             execute(
                 jw::i18n::to_string(f),
                 "CREATE TABLE zel_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
                 "CREATE TABLE zel_elements(uuid BLOB NOT NULL UNIQUE, class TEXT NOT NULL, k_id BLOB, "
                 "k_type TEXT, k_address TEXT, k_parent BLOB, k_source BLOB, k_destination BLOB, data BLOB);"
                 "INSERT INTO zel_meta VALUES('format', 'element-store'), ('format_version', '1'),"
                 "('package', 'vesk'), ('package_version', '1.0');");
         }},
        {"another layout",
         [](const std::u16string& f) {
             // The package version is the current one here, so the changed layout value alone has
             // to cause the refusal.
             zel_datasource::DataSource::writeEmptyStore(f, vesk::MetaPackageVesk::kVersion);
             execute(jw::i18n::to_string(f),
                     "UPDATE zel_meta SET value = 'keys k_Id; links' WHERE key = 'layout'");
         }},
    };
    for (const auto& [name, make] : cases) {
        // The case name is the file name, which gives each case its own file in the shared scratch
        // folder.
        const std::u16string file = path(name);
        make(file);
        // Taken before attaching, because a refused file must keep the very bytes it had, not
        // merely its rows.
        const std::string before = bytesOf(file);
        EXPECT_EQ(errorIdOf([&] { open(file); }), "vyt_zel:datasource:PackageVersionMismatch") << name;
        EXPECT_EQ(bytesOf(file), before) << name;
    }
}

TEST_F(StoreTest, AFileThatIsNotAStoreIsRefusedUntouched) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // The text case begins with the words of SQLite's file header, but has a blank where the
    // header has its zero byte.
    const Case cases[] = {
        {"empty", [](const std::string& p) { std::ofstream(p, std::ios::binary); }},
        {"garbage",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(4096, '\x5a'); }},
        {"text", [](const std::string& p) { std::ofstream(p) << "SQLite format 3 but not really\n"; }},
        {"another database",
         [](const std::string& p) {
             // A proper SQLite database that holds a table of something else: it opens, yet it is
             // not a store.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"truncated store",
         [this](const std::string& p) {
             const std::u16string full = path("full.db");
             {
                 // The inner block ends the model before the file's bytes are read.
                 Model m = open(full);
                 // 200 types of 200 characters are 40000 characters, far more than the 100 bytes
                 // kept below.
                 for (int i = 0; i < 200; ++i)
                     vesk::TaskEvidence::Builder(m).doSetType(std::string(200, 'x')).create();
             }
             std::string bytes = bytesOf(full);
             // 100 bytes is the length of the header that starts an SQLite file, so the header
             // survives while the rest of the first page is cut off.
             bytes.resize(100);
             std::ofstream(p, std::ios::binary) << bytes;
         }},
    };
    for (const Case& c : cases) {
        const std::u16string file = path(c.name);
        c.make(jw::i18n::to_string(file));
        const std::string before = bytesOf(file);
        const std::string id = errorIdOf([&] { open(file); });
        // Searching backwards from position 0 can match at index 0 and nowhere else, so this tests
        // for the prefix. The detail after it may differ from case to case.
        EXPECT_EQ(id.rfind("vyt_zel:datasource:", 0), 0u) << c.name << ": " << id;
        // A mismatch of versions is the answer for a real store of another version; these files
        // must be told apart from those.
        EXPECT_NE(id, "vyt_zel:datasource:PackageVersionMismatch") << c.name;
        EXPECT_EQ(bytesOf(file), before) << c.name;
    }
}

// Counts through a query on the type, so that a constrained count is tested as well as a plain
// one.
std::size_t countOfType(const Model& m, const std::string& type) {
    rk::ixo::query::Query<vesk::TaskEvidence> q(m);
    q.constrain(vesk::Item::type(), 0, rk::ixo::Value(rk::ixo::meta::Type::stdString(), type));
    return q.count();
}

// While the store holds exactly what the model holds, it counts; a reading model that changed
// something in memory counts what it loads instead.
TEST_F(StoreTest, CountsComeFromTheStoreWithoutMakingElements) {
    const std::u16string file = path();
    {
        Model m = open(file);
        // The type is "a" when i divides by 3: 0, 3, up to 27, which makes 10 of "a" and 20 of
        // "b".
        for (int i = 0; i < 30; ++i)
            vesk::TaskEvidence::Builder(m).doSetId(uuidFrom(i)).doSetType(i % 3 == 0 ? "a" : "b").create();
    }
    Model writer = open(file);
    EXPECT_EQ(rk::ixo::query::Query<vesk::TaskEvidence>(writer).count(), 30u);
    EXPECT_EQ(countOfType(writer, "a"), 10u);
    EXPECT_EQ(writer->size(), 0u) << "nothing was made to count it";
    vesk::TaskEvidence::Builder(writer).doSetId(uuidFrom(40)).doSetType("a").create();
    // Element 3 was an "a". With the new element 40 the count goes from 10 to 11 and back to 10,
    // and the store again holds 30 elements.
    byId<vesk::TaskEvidence>(writer, uuidFrom(3))->destroy();
    EXPECT_EQ(countOfType(writer, "a"), 10u) << "one more, one less";

    Model reader = open(file, 0);
    // Element 6 is an "a" in the store and becomes a "b" in this model's memory alone. The store
    // would still answer 10, so 9 shows that the change in memory was counted. The total stays 30.
    byId<vesk::TaskEvidence>(reader, uuidFrom(6))->setType("b");
    EXPECT_EQ(countOfType(reader, "a"), 9u);
    EXPECT_EQ(rk::ixo::query::Query<vesk::TaskEvidence>(reader).count(), 30u);
}

// A reading model's read-only transaction keeps one view of the store until it ends; a writing
// model's writes inside one still reach the store.
TEST_F(StoreTest, AReadOnlyTransactionHoldsOneViewOfTheStore) {
    const std::u16string file = path();
    Model writer = open(file);
    vesk::TaskEvidence::Builder(writer).doSetId(uuidFrom(1)).create();
    Model reader = open(file, 0);
    {
        // Passing true begins a read-only transaction. The writer adds element 2 while it is open,
        // and the reader must not see it until the transaction has ended.
        auto reading = reader->beginTransaction(true);
        EXPECT_TRUE(byId<vesk::TaskEvidence>(reader, uuidFrom(1)));
        vesk::TaskEvidence::Builder(writer).doSetId(uuidFrom(2)).create();
        EXPECT_FALSE(byId<vesk::TaskEvidence>(reader, uuidFrom(2))) << "made after the view was taken";
        reading.commit();
    }
    EXPECT_TRUE(byId<vesk::TaskEvidence>(reader, uuidFrom(2)));
    {
        // A writing transaction is nested in a read-only one. Element 3 is written inside the
        // inner one, element 4 after its commit with just the read-only one open. The block ends
        // the outer one without a commit, and both elements must still be in the store.
        auto reading = writer->beginTransaction(true);
        auto writing = writer->beginTransaction(false);
        vesk::TaskEvidence::Builder(writer).doSetId(uuidFrom(3)).create();
        writing.commit();
        vesk::TaskEvidence::Builder(writer).doSetId(uuidFrom(4)).create();
    }
    // A new model, because the writer would find both elements in its own memory.
    Model later = open(file, 0);
    EXPECT_TRUE(byId<vesk::TaskEvidence>(later, uuidFrom(3)));
    EXPECT_TRUE(byId<vesk::TaskEvidence>(later, uuidFrom(4)));
}

} // namespace
