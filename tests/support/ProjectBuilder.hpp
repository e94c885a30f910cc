#pragma once

#include "ScratchDir.hpp"

#include <vesk/qrv/Graph.hpp>

#include <vesk/ArtifactModel.hpp>

#include <jw/filesystem/operations.hpp>
#include <jw/i18n/convert.hpp>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace vesk::qrv::test {

// Records a project the way the tools of a user would: through the graph's adding members only.
// Every item is kept under a short name (a file's name, an element's address, a run's custom id)
// so that answers can be compared as names.
class ProjectBuilder {
public:
    explicit ProjectBuilder(Graph& graph, const std::string& storage = "project")
        : graph_(graph),
          storage_(graph.addStorage(ArtifactStorage::Builder(scratch_).doSetCustomId(storage).create())) {}

    // A file artifact in the scratch folder; not written to disk unless touched.
    Artifact file(const std::string& type, const std::string& name) {
        return keep(name, typed(graph_.try_createArtifact(folder_.u16(name), storage_).first, type));
    }
    Artifact element(const Artifact& parent, const std::string& type, const std::string& address) {
        return keep(address,
                    typed(graph_.try_createArtifact(jw::i18n::to_ustring(address), parent).first, type));
    }
    // An element of the container's file (the container itself when it is one) that it contains.
    Artifact inside(const Artifact& container, const std::string& type, const std::string& address) {
        Artifact made =
            element(container->getIsFile() ? container : container->getParentArtifact(), type, address);
        contains(container, made);
        return made;
    }
    // Writes the file with that modification time.
    void touch(const Artifact& file, std::int64_t micros) {
        const jw::filesystem::basic_path path(file->getAddress());
        writeFile(path.std_path(), "results");
        if (!jw::filesystem::set_last_write_time(path, jw::filesystem::file_time::from_micros(micros)))
            throw std::runtime_error("cannot set the time of " + path.std_path().string());
    }
    // A simulation run at `millis`, with an export stamp unless none is given.
    TaskEvidence simulation(const std::string& customId, std::uint64_t millis,
                            const char16_t* stamp = nullptr) {
        TaskEvidence run = graph_.try_createTaskEvidence("kf_test_sim", customId).first;
        run->setTime(millis);
        if (stamp != nullptr)
            run->setPropertyValue(u"ExportTimeStamp", stamp);
        items_[customId] = run;
        return run;
    }
    void share(const Item& item, const std::string& name, const std::u16string& value) {
        const SharedProperty property = graph_.addSharedProperty(
            SharedProperty::Builder(scratch_).doSetName(name).doSetValue(value).create());
        graph_.linkSharedProperty(property, item);
    }
    void contains(const Item& container, const Item& content) {
        relate(container, RelationshipType::CONTAINS, content);
    }
    void require(const Item& from, const Item& to) { relate(from, RelationshipType::REQUIRES, to); }
    void traces(const Item& from, const Item& to) { relate(from, RelationshipType::TRACES, to); }
    void derives(const Item& run, const Item& product) { relate(run, RelationshipType::DERIVES, product); }
    // A requirement link in `links` from `from` to the requirement.
    void link(const Artifact& links, const std::string& address, const std::u16string& linkType,
              const Item& from, const Item& requirement) {
        const Artifact l = inside(links, "kf_req_link", address);
        l->setCustomData(u"LinkType", linkType);
        traces(from, l);
        traces(l, requirement);
    }

    const Item& operator[](const std::string& name) const { return items_.at(name); }
    Graph& graph() { return graph_; }

private:
    static Artifact typed(const Artifact& artifact, const std::string& type) {
        artifact->setType(type);
        return artifact;
    }
    Artifact keep(const std::string& name, const Artifact& artifact) {
        items_[name] = artifact;
        return artifact;
    }
    void relate(const Item& source, RelationshipType type, const Item& destination) {
        graph_.addRelationship(source, type, destination, false);
    }

    Graph& graph_;
    rk::ixo::Model scratch_ = rk::ixo::Model::create();
    ScratchDir folder_;
    ArtifactStorage storage_;
    std::map<std::string, Item> items_;
};

// A unit with its design, a requirement it implements, a test of it with a result of a simulation
// run, a test without results, and a library component: enough for every named query to answer
// something. Gives the unit's top block diagram.
inline Artifact buildSmallUnit(ProjectBuilder& p) {
    const Artifact model = p.file("kf_model_file", "alpha.mdl");
    Artifact top = p.inside(model, "kf_block_diagram", "alpha");
    const Artifact controller = p.inside(top, "kf_subsystem", "alpha/Controller");
    p.share(top, "unit", u"alpha");
    const Artifact library = p.file("kf_library_file", "lib.slx");
    const Artifact lib = p.inside(library, "kf_block_diagram", "lib");
    p.share(lib, "component", u"lib");
    p.require(controller, lib);
    const Artifact requirements = p.file("kf_req_file", "requirements.slreqx");
    const Artifact req = p.inside(requirements, "kf_req", "REQ-1");
    const Artifact links = p.file("kf_link_file", "links.slmx");
    p.link(links, "LNK-1", u"Implement", controller, req);
    const Artifact tests = p.file("kf_test_file", "alpha_tests.mldatx");
    const Artifact nominal = p.inside(tests, "kf_test_case", "Nominal");
    p.traces(nominal, top);
    p.link(links, "LNK-2", u"Verify", nominal, req);
    const Artifact results = p.file("kf_result_file", "run1.mldatx");
    const Artifact set = p.inside(results, "kf_test_resultset", "Run1");
    p.derives(p.simulation("run1", 1710234000000ULL, u"1710234060000"), set);
    const Artifact result = p.inside(set, "kf_test_case_result", "Run1/Nominal");
    result->setPropertyValue(u"HasSimResult", u"true");
    p.traces(result, nominal);
    // A test without results leaves empty cells in the rows that pair tests with results.
    p.traces(p.inside(tests, "kf_test_case", "Overload"), top);
    return top;
}

} // namespace vesk::qrv::test
