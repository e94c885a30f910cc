#pragma once

#include "Knowledge.hpp"

#include <vesk/qrv/Graph.hpp>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

namespace vesk::qrv::test {

// How an edit's answer begins when the edit raised.
inline const std::string kRaised = "raised ";

// One edit through the graph's public members. It names what it touches by addressing data and by
// places in the graph's own lists, so that it does the same to graphs that made their items apart;
// `apply` gives what the graph answered (a result, or the error raised) for comparing.
struct Edit {
    std::string label;
    std::function<std::string(Graph& graph, const std::filesystem::path& scratch)> apply;
};

// Draws edits of every kind: additions, relationships of the four types, unresolved relationships
// and their connection, removals with their cascades, moves, updates, shared-property changes,
// property changes of items, rule-checked additions, a save and a load, and now and then a clear.
// What it names, it records in the knowledge.
class RandomEdits {
public:
    explicit RandomEdits(std::uint32_t seed) : random_(seed) {}

    // An edit fit for the graph as `reference` holds it now.
    Edit next(Graph& reference);
    Knowledge& knowledge() { return knowledge_; }

private:
    struct ItemKey {
        enum Kind { File, Element, Task, Slot } kind;
        std::string storage;    // files and elements; the task's type
        std::u16string file;    // elements
        std::u16string address; // files and elements
        std::string customId;   // tasks
        std::size_t place = 0;  // slots: the place in the model's slots, which are in one order anywhere
        std::string text() const;
    };

    std::size_t below(std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    template <class T> const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    // A key of an item the reference holds, or now and then one it does not.
    ItemKey anyItem(Graph& reference);
    ItemKey anyArtifact(Graph& reference);
    ItemKey anyFile(Graph& reference);
    static vesk::Item resolve(const Graph& graph, const ItemKey& key);
    void remember(const ItemKey& key);

    Edit addStorage();
    Edit createFile();
    Edit createElement(Graph& reference);
    Edit copyArtifact(Graph& reference);
    Edit createTask();
    Edit sharedProperty(Graph& reference);
    Edit relationship(Graph& reference, bool debugMode);
    Edit unresolved(Graph& reference, bool debugMode);
    Edit connection(Graph& reference, bool debugMode);
    Edit removal(Graph& reference);
    Edit move(Graph& reference);
    Edit change(Graph& reference);
    Edit saveAndLoad();
    Edit clear();

    std::mt19937 random_;
    Knowledge knowledge_;
};

} // namespace vesk::qrv::test
