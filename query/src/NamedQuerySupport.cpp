/*
 * Provides the steps named queries share: making a SELECT result, resolving the start artifact and
 * running another named query. subQuery goes through Graph::liveQuery, so an answer already cached
 * is reused, and it comes back const because the cache shares it.
 */
#include "NamedQuerySupport.hpp"

#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

#include <algorithm>

namespace vesk::qrv {

std::unique_ptr<QueryResult> makeSelectQueryResult(const vesk::qrv::QueryConfiguration& configuration) {
    return std::make_unique<QueryResult>(QueryResultType::SELECT, configuration);
}

// toArtifact gives null for other elements, and that is tested before the type is read.
vesk::Artifact castToArtifactOfType(const rk::ixo::ModelElement& element, const std::string& type) {
    const vesk::Artifact artifact = toArtifact(element);
    return artifact && artifact->getType() == type ? artifact : vesk::Artifact();
}

namespace named {

boost::uuids::uuid startPointUuid(const vesk::qrv::QueryConfiguration& configuration) {
    return uuidFromUString(configuration->getParameter(kStartPoint));
}

vesk::Artifact readStartPoint(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph) {
    return findArtifactByUuid(graph.getModel(), startPointUuid(configuration));
}

std::shared_ptr<const QueryResult> subQuery(const vesk::qrv::QueryConfigurationFactory& factory,
                                            const std::u16string& name,
                                            const vesk::qrv::QueryConfiguration& own, const Graph& graph) {
    vesk::qrv::QueryConfiguration configuration = factory.createNamedQueryConfiguration(name);
    // Set before liveQuery runs, since the query works on a copy of the configuration. The text is
    // passed on unparsed.
    if (name != u"SELECT_AllUnits" && name != u"SELECT_AllComponents")
        configuration->setParameter(kStartPoint, own->getParameter(kStartPoint));
    return graph.liveQuery(configuration);
}

// Rows [a, b], [] and [a, c] give a, a: empty rows are skipped and duplicates stay.
std::vector<vesk::Item> firstItems(const QueryResult& select) {
    std::vector<vesk::Item> out;
    for (const QueryResult::Row& row : select.getSequences())
        if (!row.empty())
            out.push_back(row.front());
    return out;
}

// Each handle is dereferenced, so none may be null.
void sortByUuid(std::vector<vesk::Item>& items) {
    std::sort(items.begin(), items.end(), [](const vesk::Item& a, const vesk::Item& b) {
        return a.get()->getUuid() < b.get()->getUuid();
    });
}

} // namespace named
} // namespace vesk::qrv
