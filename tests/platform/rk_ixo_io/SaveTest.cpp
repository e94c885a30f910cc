/*
 * Tests what a save does to the file system and which models it refuses, once per format. The
 * first group saves over files, links and folders, then checks both the target's content and the
 * folder's entries, so a leftover partial file shows. The second group defines a small package of
 * its own to check that a document names the package of its classes and that a model without
 * exactly one package is turned down. The shared helpers do the saving, loading and error
 * catching.
 */
#include "FullModel.hpp"
#include "IoTestSupport.hpp"

#include <vesk/ArtifactModel.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

namespace rk::ixo::io::test {
namespace {

// Each test gets a new fixture and with it its own scratch folder. file() is the path to save to,
// name() the bare entry expected in that folder, such as "model.xml".
class Save : public ::testing::TestWithParam<const Format*> {
protected:
    const Format& format() const { return *GetParam(); }
    std::string file() const { return dir.file(std::string("model") + format().extension); }
    std::string name() const { return std::string("model") + format().extension; }
    ScratchDir dir;
};

TEST_P(Save, ReplacesTheFileAndLeavesNothingBeside) {
    writeText(file(), "old");
    save(format(), makeFullModel(), file());
    EXPECT_NE(readText(file()), "old");
    // An exact match of the listing: a temporary file left by the save would be a second entry.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name()});
}

TEST_P(Save, KeepsThePermissionsOfTheFileItReplaces) {
    writeText(file(), "old");
    // Under the common umask 022 a new file gets 0666 & ~022 = 0644, so 0640 survives only if the
    // save carries it over.
    ASSERT_EQ(::chmod(file().c_str(), 0640), 0);
    save(format(), makeFullModel(), file());
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A path that is a link, or a chain of links, names the file at its end: that file takes the model,
// and the links stay links. A link to no file yet makes that file.
TEST_P(Save, ThroughALinkWritesTheFileTheLinkNames) {
    std::filesystem::create_directory(dir.file("real"));
    // Link texts that are relative, such as "real/b", resolve from the folder of the link, not
    // from the working directory.
    const struct {
        const char* label;
        std::string link;
        std::string target; // the link's text
        std::string file;   // where the model must end
        bool old;           // whether that file is there before the save
    } cases[] = {
        {"absolute", dir.file("absolute"), dir.file("real/a" + std::string(format().extension)),
         dir.file("real/a" + std::string(format().extension)), true},
        {"relative", dir.file("relative"), "real/b", dir.file("real/b"), true},
        {"to no file yet", dir.file("dangling"), "real/c", dir.file("real/c"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.old)
            writeText(c.file, "old");
        std::filesystem::create_symlink(c.target, c.link);
        const Model m = makeFullModel();
        save(format(), m, c.link);
        EXPECT_TRUE(std::filesystem::is_symlink(c.link));
        ASSERT_TRUE(std::filesystem::exists(c.file));
        // Loads from the real file rather than through the link, which shows where the model went.
        expectSameModel(m, load(format(), c.file));
    }
    // The chain runs from "chained" to "absolute" to the first case's file. That file holds the
    // full model by now, so a size of 0 after saving an empty one proves it was written again.
    const std::string chained = dir.file("chained");
    std::filesystem::create_symlink("absolute", chained);
    save(format(), Model::create(), chained);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("absolute")));
    EXPECT_EQ(load(format(), dir.file("real/a" + std::string(format().extension)))->size(), 0u);
    // The three entries are the files of the three cases; a partial file left in the folder the
    // links lead to would make four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("real")),
                            std::filesystem::directory_iterator()),
              3)
        << "nothing left beside the files";
}

TEST_P(Save, IntoAFolderThatIsNotThereFails) {
    const std::string described =
        describedErrorOf([&] { save(format(), makeFullModel(), dir.file("missing/" + name())); });
    // rfind from position 0 matches at the start only, so this asks whether the description begins
    // with the message id.
    EXPECT_EQ(described.rfind("rkx:io:WriteFailed(", 0), 0u) << described;
    // The system's own reason has to reach the message, not just the id.
    EXPECT_NE(described.find("No such file or directory"), std::string::npos) << described;
    EXPECT_TRUE(dir.entries().empty());
}

TEST_P(Save, OntoAFolderFailsAndLeavesItAlone) {
    std::filesystem::create_directory(file());
    // With a file inside, a save that removed or replaced the folder would be noticed.
    writeText(file() + "/inside", "kept");
    EXPECT_EQ(errorIdOf([&] { save(format(), makeFullModel(), file()); }), "rkx:io:WriteFailed");
    EXPECT_EQ(readText(file() + "/inside"), "kept");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name()});
}

// A file size limit makes the write fail part way, as a full disk would: the old file stays as it
// was and the partial one goes.
TEST_P(Save, AWriteThatFailsPartWayKeepsTheOldFile) {
    save(format(), makeFullModel(), file());
    const std::string old = readText(file());
    Model big = Model::create();
    // Each address has 13 + 20 = 33 characters, so the addresses alone take 165000 bytes, well
    // past the limit of 65536 set below.
    for (int i = 0; i < 5000; ++i)
        vesk::Artifact::Builder(big).doSetAddress(u"/project/file" + std::u16string(20, u'x')).create();

    // By default SIGXFSZ ends the process; when it is ignored, the write past the limit returns an
    // error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    rlimit small = saved;
    small.rlim_cur = rlim_t{64} * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The error is kept as text and checked later, so that the limit and the signal handler are
    // put back before an assertion can leave the test.
    const std::string described = describedErrorOf([&] { save(format(), big, file()); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Comes after the limit is raised again, so the default action is not back in force while the
    // small limit still holds.
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(described.rfind("rkx:io:WriteFailed(", 0), 0u) << described;
    EXPECT_EQ(readText(file()), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name()});
}

// A package of the tests' own, beside the artifact model's: one class with one property.
class ThingImpl : public ModelElementImpl {
public:
    explicit ThingImpl(const meta::MetaClass& c) : ModelElementImpl(c) {}
    std::uint64_t count = 0;
};

class ThingPackage : public meta::Package {
public:
    // The first call makes the package. makeThing goes through here, so the package exists before
    // a test loads a document that names it.
    static const ThingPackage& get() {
        static const ThingPackage instance;
        return instance;
    }
    // The factory captures this, which stays valid because the one instance is a static that never
    // moves.
    meta::MetaClass thing{"test.things.Thing", "test.things.Thing", &ModelElement::metaClass(),
                          [this] { return new ThingImpl(thing); }};

private:
    ThingPackage() : Package("test.things", "2.5") {
        meta::PropertyImpl count;
        count.name = u"Count";
        count.type = &meta::Type::uint64();
        // The casts in getter and setter rely on the factory above making a ThingImpl for each
        // element of this class.
        count.get = [](const ModelElementImpl& e) {
            return Value(meta::Type::uint64(), static_cast<const ThingImpl&>(e).count);
        };
        count.set = [](ModelElementImpl& e, const Value& v) {
            static_cast<ThingImpl&>(e).count = v.as<std::uint64_t>();
        };
        thing.addProperty(std::move(count));
        addClass(thing);
    }
};

ModelElement makeThing(const Model& m, std::uint64_t count) {
    const meta::Property p = ThingPackage::get().thing.findProperty(u"Count");
    // The callback sets the count while the element is being created.
    return ModelElement(m->createElement(ThingPackage::get().thing, nullptr, [&](ModelElementImpl& e) {
        p.set(e, Value(meta::Type::uint64(), count));
    }));
}

// The document names the package of its elements' classes, whichever package that is.
TEST_P(Save, NamesThePackageOfTheClasses) {
    Model m = Model::create();
    makeThing(m, 7);
    // The largest 64-bit value, 18446744073709551615, is beyond what a double holds exactly, so a
    // format that passed it through one would give back another number.
    makeThing(m, ~std::uint64_t{0});
    save(format(), m, file());
    EXPECT_NE(readText(file()).find("test.things"), std::string::npos);
    expectSameModel(m, load(format(), file()));
}

// A document names one package: classes of none, or of two, cannot be written as one.
TEST_P(Save, RefusesClassesOfNoPackageOrOfTwo) {
    // Never added to a package, unlike the class in ThingPackage. The factory names the static
    // itself, which is complete by the time an element is made.
    static const meta::MetaClass loose("test.Loose", "test.Loose", &ModelElement::metaClass(),
                                       [] { return new ThingImpl(loose); });
    Model orphan = Model::create();
    orphan->createElement(loose, nullptr, nullptr);
    EXPECT_EQ(errorIdOf([&] { save(format(), orphan, file()); }), "rkx:io:ClassWithoutPackage");

    Model mixed = Model::create();
    makeThing(mixed, 1);
    vesk::ArtifactStorage::Builder(mixed).create();
    EXPECT_EQ(errorIdOf([&] { save(format(), mixed, file()); }), "rkx:io:MixedPackages");
    // Holds for both refusals: neither leaves a file behind, not even a partial one.
    EXPECT_TRUE(dir.entries().empty());
}

// formatName ends each test's name with the format, as in
// "Formats/Save.OntoAFolderFailsAndLeavesItAlone/Xml".
INSTANTIATE_TEST_SUITE_P(Formats, Save, ::testing::Values(&xmlFormat(), &jsonFormat()), formatName);

} // namespace
} // namespace rk::ixo::io::test
