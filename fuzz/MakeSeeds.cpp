// Writes the generated seeds into the corpus folder given (fuzz/corpus): for fuzz_store_open an
// empty store and one holding the project of StoreSeed.hpp, each in 512-byte pages and without a
// log so that they stay small; for the parsers the project saved as XML and as JSON. Run by hand
// when a format changes:  build/fuzz/fuzz/make_seeds fuzz/corpus

#include "StoreSeed.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

void shrink(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
}

void report(const std::filesystem::path& file) {
    std::printf("%s: %ju bytes\n", file.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
}

void makeStore(const std::filesystem::path& file, bool withProject) {
    std::filesystem::remove(file);
    {
        auto g = std::shared_ptr<vesk::qrv::Graph>(new vesk::qrv::Graph(file.u16string(), false));
        if (withProject)
            vesk::fuzz::seed::build(*g);
    }
    shrink(file);
    report(file);
}

void makeDocuments(const std::filesystem::path& xml, const std::filesystem::path& json) {
    auto g = std::shared_ptr<vesk::qrv::Graph>(new vesk::qrv::Graph(u"", false));
    vesk::fuzz::seed::build(*g);
    g->saveAsXml(xml.u16string());
    g->saveAsJson(json.u16string());
    report(xml);
    report(json);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    for (const char* target : {"fuzz_store_open", "fuzz_xml_parser", "fuzz_json_parser"})
        std::filesystem::create_directories(dir / target);
    makeStore(dir / "fuzz_store_open" / "empty-store", false);
    makeStore(dir / "fuzz_store_open" / "project-store", true);
    makeDocuments(dir / "fuzz_xml_parser" / "project.xml", dir / "fuzz_json_parser" / "project.json");
    return 0;
}
