#pragma once

#include "Knowledge.hpp"

#include <vesk/qrv/Graph.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vesk::qrv::test {

// Everything a graph answers, as text, so that two graphs compare line by line: lookups by id,
// address, custom id and element uuid; each item as its accessors give it, with its relationships
// in order; structural questions; counts and collections of every kind, also as the host's graph
// class counts and lists them; a traversal from every file and from start sets the model's
// indexes answer; the sixteen named queries from several start points; relationships between
// items and rule verdicts; and what a save in both formats gives back. Counts and lookups come
// first, so that a graph over a store answers them before anything else is loaded.
class GraphFingerprint {
public:
    // Keys names items by their addressing data, for graphs that made the same items apart;
    // Uuids by element uuid, for graphs over one store, and adds checksums and the saved files.
    enum class Naming { Keys, Uuids };

    // Gives the graph to fingerprint: the same one each time, or one opened anew over a store.
    using Opener = std::function<std::shared_ptr<Graph>()>;

    GraphFingerprint(Graph& graph, const Knowledge& knowledge, Naming naming, std::filesystem::path scratch);

    // Every section on this graph, one after another; without the named queries, which take most
    // of the time, a quick look.
    std::string text(bool namedQueries = true);
    // What a save in both formats writes and a load of it gives back; a save loads a whole store.
    std::string savedText();
    // Each section on a graph of its own from `open`, so that what a section asks first of a graph
    // over a store is asked of one that has loaded nothing yet; the saved files last. `savesFirst`
    // saves before anything else is asked, in a process that has not read a store yet either.
    static std::string text(const Opener& open, const Knowledge& knowledge, Naming naming,
                            const std::filesystem::path& scratch, bool savesFirst = false);

private:
    std::string name(const rk::ixo::ModelElement& element) const;
    std::string describeItem(const vesk::Item& item) const;
    std::string describeRelationship(const vesk::Relationship& r) const;
    std::string describeSlot(const vesk::Slot& slot) const;
    std::string describeStorage(const vesk::ArtifactStorage& storage) const;
    std::string describeProperty(const vesk::SharedProperty& property) const;
    std::string describeResult(const QueryResult& result) const;
    template <class H> std::string names(const std::vector<H>& elements) const;

    void lookups(std::string& out);
    void collections(std::string& out);
    void counts(std::string& out);
    void traversals(std::string& out);
    void namedQueries(std::string& out);
    void rules(std::string& out);
    void files(std::string& out);

    Graph& graph_;
    const Knowledge& knowledge_;
    Naming naming_;
    std::filesystem::path scratch_;
};

} // namespace vesk::qrv::test
