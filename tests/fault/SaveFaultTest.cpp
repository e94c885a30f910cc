// Saving a graph where it cannot go: into a folder that is not there, onto a folder, onto a full
// disk. Each is a clear message, and the file that was there stays as it was.
#include "FaultSupport.hpp"

namespace vesk::qrv::fault {
namespace {

struct Format {
    const char* name;
    bool (Graph::*save)(const std::u16string&) const;
    void (Graph::*load)(const std::u16string&);
};
const Format kXml{"xml", &Graph::saveAsXml, &Graph::loadFromXml};
const Format kJson{"json", &Graph::saveAsJson, &Graph::loadFromJson};

class SaveFault : public FaultTest, public ::testing::WithParamInterface<const Format*> {
protected:
    const Format& format() const { return *GetParam(); }
    std::filesystem::path target() const { return file(std::string("graph.") + format().name); }

    static std::shared_ptr<Graph> graphOf(int files) {
        auto g = openGraph({});
        const rk::ixo::Model elsewhere = rk::ixo::Model::create();
        const auto storage =
            g->addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("ws").create());
        for (int i = 0; i < files; ++i)
            g->try_createArtifact(u"/p/file" + std::u16string(40, u'x') + jw16(i), storage);
        return g;
    }
    static std::u16string jw16(int i) {
        const std::string s = std::to_string(i);
        return std::u16string(s.begin(), s.end());
    }
    bool save(const Graph& g, const std::filesystem::path& p) const {
        return (g.*format().save)(p.u16string());
    }
};

TEST_P(SaveFault, IntoAFolderThatIsNotThereIsAWriteFailure) {
    auto g = graphOf(3);
    const std::string error = describedErrorOf([&] { save(*g, file("missing") / "graph.out"); });
    EXPECT_EQ(error.rfind("rkx:io:WriteFailed(", 0), 0u) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(file("missing")));
}

TEST_P(SaveFault, OntoAFolderIsAWriteFailureAndLeavesTheFolder) {
    auto g = graphOf(3);
    std::filesystem::create_directory(target());
    writeFile(target() / "inside", "kept");
    const std::string error = describedErrorOf([&] { save(*g, target()); });
    EXPECT_EQ(error.rfind("rkx:io:WriteFailed(", 0), 0u) << error;
    EXPECT_EQ(readFile(target() / "inside"), "kept");
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{target().filename().string()});
}

// The child's files may not grow past 32 KB: the save fails part way, the old file stays whole
// and still loads, and nothing is left beside it.
TEST_P(SaveFault, OnAFullDiskIsAWriteFailureAndKeepsTheOldFile) {
    auto small = graphOf(2);
    ASSERT_TRUE(save(*small, target()));
    const std::string old = readFile(target());
    auto big = graphOf(3000);
    std::string report;
    const int code = inChild(
        [&](int fd) {
            limitFileSize(std::uintmax_t{32} * 1024);
            say(fd, describedErrorOf([&] { save(*big, target()); }));
            return 0;
        },
        &report);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(report.rfind("rkx:io:WriteFailed(", 0), 0u) << report;
    EXPECT_EQ(readFile(target()), old);
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{target().filename().string()});
    auto loaded = openGraph({});
    ((*loaded).*format().load)(target().u16string());
    EXPECT_EQ(collectAllArtifacts(loaded->getModel()).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveFault, ::testing::Values(&kXml, &kJson),
                         [](const auto& p) { return std::string(p.param->name); });

} // namespace
} // namespace vesk::qrv::fault
