#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/io/JSONParser.hpp>
#include <rk/ixo/io/JSONSerializer.hpp>
#include <rk/ixo/io/XmlParser.hpp>
#include <rk/ixo/io/XmlSerializer.hpp>
#include <rk/ixo/log/Span.hpp>

namespace vesk::qrv {
namespace {

template <class Serializer> bool save(const rk::ixo::Model& model, const std::u16string& path) {
    const Serializer serializer;
    const auto span = rk::ixo::log::Span::create("rkx::cpp");
    const auto output = rk::ixo::io::SerializationOutput::forFile(path, span);
    serializer.serialize(model, *output);
    return true;
}

} // namespace

template <class Parser> void Graph::load(const std::u16string& path) {
    (void)vesk::MetaPackageVesk::getInstance();
    // The file is read into a model of its own first: a file that does not parse leaves the graph,
    // and its store, as they were.
    rk::ixo::Model scratch = rk::ixo::Model::create();
    {
        Parser parser;
        parser.setTargetModel(scratch);
        parser.parseFile(path, 0);
    }
    try {
        // One transaction, so that the store drops the old contents and takes the new in one commit.
        rk::ixo::Transaction transaction = model->beginTransaction(false);
        model->destroyAllContents();
        model->adoptContents(*scratch.get());
        transaction.commit();
    } catch (...) {
        populateIndexes();
        throw;
    }
    populateIndexes();
}

void Graph::populateIndexes() {
    artifactIndex->populateAll();
    taskEvidenceIndex->populateAll();
    storageIndex->populateAll();
    sharedPropertyIndex->populateAll();
}

bool Graph::saveAsXml(const std::u16string& path) const {
    return save<rk::ixo::io::XmlSerializer>(model, path);
}

bool Graph::saveAsJson(const std::u16string& path) const {
    return save<rk::ixo::io::JSONSerializer>(model, path);
}

void Graph::loadFromXml(const std::u16string& path) {
    load<rk::ixo::io::XmlParser>(path);
}

void Graph::loadFromJson(const std::u16string& path) {
    load<rk::ixo::io::JSONParser>(path);
}

} // namespace vesk::qrv
