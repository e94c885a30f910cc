#pragma once

// The XML and JSON targets: the input as a file loaded into a graph that holds something already.
// A refused file must end in a message and leave the graph as it was; a loaded one must answer the
// structural questions, and save to a file that loads again and saves to the same bytes.

#include "FuzzSupport.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <fstream>
#include <iterator>
#include <memory>

namespace vesk::fuzz {

using GraphLoad = void (qrv::Graph::*)(const std::u16string&);
using GraphSave = bool (qrv::Graph::*)(const std::u16string&) const;

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The saved text with the model's own uuid, which every graph makes anew, taken out.
inline std::string savedText(const std::filesystem::path& file, const qrv::Graph& graph) {
    std::string text = readFile(file);
    const std::string uuid = boost::uuids::to_string(graph.getModel()->getUuid());
    for (std::size_t at = text.find(uuid); at != std::string::npos; at = text.find(uuid, at))
        text.replace(at, uuid.size(), "model-uuid");
    return text;
}

inline std::shared_ptr<qrv::Graph> graphWithOneFile() {
    auto graph = std::shared_ptr<qrv::Graph>(new qrv::Graph(u"", false));
    rk::ixo::Model elsewhere = rk::ixo::Model::create();
    const auto storage =
        graph->addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("kept").create());
    graph->try_createArtifact(u"/kept/model.mdl", storage);
    return graph;
}

inline void askAbout(qrv::Graph& graph) {
    for (const vesk::Artifact& a : qrv::collectAllArtifacts(graph.getModel())) {
        refusedWithMessage([&] {
            (void)graph.getContainer(a);
            (void)graph.getContents(a);
            (void)graph.getRootArtifact(a);
            (void)graph.getChecksummedArtifact(a);
            (void)graph.getDerivingTaskEvidence(a);
            (void)graph.getAllElementsOf(a);
        });
    }
    (void)graph.getAllFileArtifacts();
    (void)graph.getNumberOfUnresolvedRelationships();
}

inline int fuzzDocument(const std::uint8_t* data, std::size_t size, const std::string& extension,
                        GraphLoad load, GraphSave save) {
    const std::filesystem::path input = scratchDir() / ("input" + extension);
    writeFile(input, data, size);

    const std::shared_ptr<qrv::Graph> graph = graphWithOneFile();
    const std::size_t before = qrv::collectAllItems(graph->getModel()).size();
    if (!refusedWithMessage([&] { ((*graph).*load)(input.u16string()); })) {
        if (!graph->getArtifactByAddress(u"/kept/model.mdl", "kept") ||
            qrv::collectAllItems(graph->getModel()).size() != before)
            finding("a refused file changed the graph");
        return 0;
    }
    askAbout(*graph);

    // What was loaded saves, loads again and saves to the same bytes.
    const std::filesystem::path first = scratchDir() / ("first" + extension);
    const std::filesystem::path second = scratchDir() / ("second" + extension);
    if (!refusedWithMessage([&] { ((*graph).*save)(first.u16string()); }))
        return 0; // a model the format cannot hold is refused with a message
    const std::shared_ptr<qrv::Graph> again = graphWithOneFile();
    if (!refusedWithMessage([&] { ((*again).*load)(first.u16string()); }))
        finding("a saved graph does not load again");
    if (!refusedWithMessage([&] { ((*again).*save)(second.u16string()); }))
        finding("a graph loaded from a saved one does not save");
    if (savedText(first, *graph) != savedText(second, *again))
        finding("a saved, loaded and saved graph has other bytes");
    return 0;
}

} // namespace vesk::fuzz
