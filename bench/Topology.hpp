#pragma once

// The graph the traversal, cold-store and memory figures share: files in a REQUIRES tree of
// fan-out 8, each file holding 49 elements in a CONTAINS tree of fan-out 8, and DERIVES across
// items at random, 1.25 relationships per item.
#include <vesk/ArtifactModel.hpp>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace bench {

constexpr std::size_t kPerFile = 50; // a file and its 49 elements

// "e" and a number: built by appending, as GCC 12 at -O3 takes a literal plus a number's text for
// an overlapping copy.
inline std::string numbered(const char* prefix, std::size_t n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

// Items for a number of relationships: a tree of n - 1 edges plus n / 4 across.
inline std::size_t itemsFor(std::size_t relationships) {
    return std::max<std::size_t>(kPerFile, relationships * 4 / 5 / kPerFile * kPerFile);
}

inline std::u16string fileAddress(std::size_t file) {
    const std::string a = numbered("/project/f", file) + ".mdl";
    return std::u16string(a.begin(), a.end());
}

// The topology for `relationships` relationships, made through a maker with
//   Item file(std::size_t f, const std::u16string& address);
//   Item element(const Item& file, const std::u16string& address);
//   void relate(vesk::RelationshipType type, const Item& source, const Item& destination);
// and returned as the items, files and elements in the order they were made.
template <class Maker> auto shape(Maker& maker, std::size_t relationships) {
    using Item = decltype(maker.file(0, std::u16string()));
    const std::size_t n = itemsFor(relationships), files = n / kPerFile;
    std::vector<Item> items;
    items.reserve(n);
    for (std::size_t f = 0; f < files; ++f) {
        const Item file = maker.file(f, fileAddress(f));
        items.push_back(file);
        const std::size_t first = items.size();
        for (std::size_t e = 1; e < kPerFile; ++e) {
            const std::string a = numbered("e", e);
            items.push_back(maker.element(file, std::u16string(a.begin(), a.end())));
            // Element e sits under element (e - 1) / 8 of the file, the file itself for 0.
            const std::size_t parent = (e - 1) / 8;
            maker.relate(vesk::RelationshipType::CONTAINS, parent == 0 ? file : items[first + parent - 1],
                         items.back());
        }
        if (f > 0)
            maker.relate(vesk::RelationshipType::REQUIRES, items[(f - 1) / 8 * kPerFile], file);
    }
    std::mt19937_64 random(17);
    for (std::size_t i = 0; i < n / 4; ++i) {
        const Item& source = items[random() % n];
        maker.relate(vesk::RelationshipType::DERIVES, source, items[random() % n]);
    }
    return items;
}

// The topology in `model`, made with the builders under the ids the graph computes, so that its
// lookups find them.
inline std::vector<vesk::Artifact> build(const rk::ixo::Model& model, std::size_t relationships) {
    struct ModelMaker {
        const rk::ixo::Model& model;
        vesk::ArtifactStorage storage;

        vesk::Artifact file(std::size_t, const std::u16string& address) const {
            return vesk::Artifact::Builder(model)
                .doSetAddress(address)
                .doSetType("kf_model_file")
                .doSetStorage(storage)
                .doSetId(vesk::Artifact::createFileId(address, storage->getId()))
                .create();
        }
        vesk::Artifact element(const vesk::Artifact& file, const std::u16string& address) const {
            return vesk::Artifact::Builder(model)
                .doSetAddress(address)
                .doSetType("kf_subsystem")
                .doSetParentArtifact(file)
                .doSetId(vesk::Artifact::createElementId(address, file->getId()))
                .create();
        }
        void relate(vesk::RelationshipType type, const vesk::Artifact& source,
                    const vesk::Artifact& destination) const {
            vesk::Relationship::Builder(model)
                .doSetType(type)
                .doSetSourceItem(source)
                .doSetDestinationItem(destination)
                .create();
        }
    } maker{model, vesk::ArtifactStorage::Builder(model)
                       .doSetCustomId("ws")
                       .doSetId(vesk::ArtifactStorage::createId("ws"))
                       .create()};
    return shape(maker, relationships);
}

} // namespace bench
