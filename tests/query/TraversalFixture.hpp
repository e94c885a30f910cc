#pragma once

#include <vesk/qrv/Connection.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>
#include <vesk/query/Messages.hpp>

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/QueryConfiguration.hpp>
#include <vesk/qrv/QueryConfigurationFactory.hpp>

#include <corvel/core/except/IMsgIDException.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vesk::qrv::test {

// What a call raised, as one text: a message's error id with its text arguments, the standard
// exception's kind, or empty when the call returned.
template <class F> std::string raised(F&& call) {
    try {
        std::forward<F>(call)();
    } catch (const corvel::core::except::IMsgIDException& e) {
        std::string text = e.get_error_id();
        for (const auto& arg : e.getMessage().args)
            if (const auto* u = std::get_if<std::u16string>(&arg))
                text += "(" + std::string(u->begin(), u->end()) + ")";
        return text;
    } catch (const std::invalid_argument&) {
        return "invalid_argument";
    } catch (const std::runtime_error&) {
        return "runtime_error";
    }
    return "";
}

inline std::string lockedQuery() {
    return "vesk:query:LockedNonExpressionQuery";
}
inline std::string invalidName(const std::string& name) {
    return "vesk:query:InvalidNamedQueryName(" + name + ")";
}

// A graph whose items carry their name as their type, so that every list of a result reads as a
// line of names; relationships read as "source>destination", connections as
// "left(relationship)right".
struct SmallGraph : testing::Test {
    Graph graph{u"", false};
    const rk::ixo::Model& model = graph.getModel();

    Artifact file(const std::string& name) const {
        return Artifact::Builder(model).doSetType(name).doSetAddress(u"/f/" + wide(name)).create();
    }
    Artifact element(const std::string& name, const Artifact& parent) const {
        return Artifact::Builder(model)
            .doSetType(name)
            .doSetAddress(wide(name))
            .doSetParentArtifact(parent)
            .create();
    }
    TaskEvidence task(const std::string& name) const {
        return TaskEvidence::Builder(model).doSetType(name).doSetCustomId(name).create();
    }
    Slot slot(const std::string& name) const {
        return Slot::Builder(model)
            .doSetType(name)
            .doSetParentAddress(u"/f/none")
            .doSetAddress(wide(name))
            .create();
    }
    Relationship link(const Item& source, const Item& destination,
                      RelationshipType type = RelationshipType::REQUIRES) const {
        return Relationship::Builder(model)
            .doSetType(type)
            .doSetSourceItem(source)
            .doSetDestinationItem(destination)
            .create();
    }
    // Files named by the letters of `names`, linked in a chain in that order.
    std::vector<Artifact> chain(const std::string& names) const {
        std::vector<Artifact> out;
        for (char c : names) {
            out.push_back(file(std::string(1, c)));
            if (out.size() > 1)
                link(out[out.size() - 2], out.back());
        }
        return out;
    }

    static std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    static std::string name(const Item& item) { return item ? item->getType() : "null"; }
    static std::string name(const Relationship& r) {
        return name(r->getSourceItem()) + ">" + name(r->getDestinationItem());
    }
    static std::string name(const Connection& c) {
        return name(c.getLeftItem()) + "(" + name(c.getRelationship()) + ")" + name(c.getRightItem());
    }
    template <class H> static std::string names(const std::vector<H>& handles) {
        std::string out;
        for (const H& h : handles)
            out += (out.empty() ? "" : " ") + name(h);
        return out;
    }
};

// Every list of a traversal result, each as a line of names.
struct Lists {
    std::string roots = {}, items = {}, leaves = {}, artifacts = {}, taskEvidences = {}, slots = {},
                relationships = {}, connections = {};
    friend bool operator==(const Lists&, const Lists&) = default;
    friend void PrintTo(const Lists& l, std::ostream* os) {
        *os << "\n  roots: " << l.roots << "\n  items: " << l.items << "\n  leaves: " << l.leaves
            << "\n  artifacts: " << l.artifacts << "\n  task evidences: " << l.taskEvidences
            << "\n  slots: " << l.slots << "\n  relationships: " << l.relationships
            << "\n  connections: " << l.connections;
    }
};

inline Lists listsOf(const QueryResult& r) {
    using G = SmallGraph;
    return {G::names(r.getRootItems()),     G::names(r.getItems()),         G::names(r.getLeafItems()),
            G::names(r.getArtifacts()),     G::names(r.getTaskEvidences()), G::names(r.getSlots()),
            G::names(r.getRelationships()), G::names(r.getConnections())};
}

// A query whose roots are the items it is run on and that takes any relationship outgoing,
// incoming, or both, up to the depth.
struct Walk {
    bool outgoing = true;
    bool incoming = false;
    int depth = -1;
};

inline std::unique_ptr<Query> walkQuery(Walk walk = {}) {
    auto query = std::make_unique<Query>();
    query->setRootNodeExpression(exprAny());
    if (walk.outgoing)
        query->addOutgoingExpression(exprAny(), exprAny(), exprAny());
    if (walk.incoming)
        query->addIncomingExpression(exprAny(), exprAny(), exprAny());
    query->setMaximumTraverseDepth(walk.depth);
    return query;
}

} // namespace vesk::qrv::test
