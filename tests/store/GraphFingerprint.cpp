/*
 * Asks a graph a fixed series of questions and appends the answers to one string. The section
 * methods choose the questions and write the lines, the describe methods spell out one element or
 * result, and name() supplies the short label that they all build on. naming_ decides whether
 * those labels come from addressing data or from uuids, and so also what gets sorted and which
 * extra details are printed. The order of sections matters, because listing elements can load them
 * from a store and change what a later question meets. files() runs some of the sections again on
 * graphs loaded from its own saves.
 */
#include "GraphFingerprint.hpp"
#include "GraphCounts.hpp"
#include "Outcome.hpp"
#include "RelationshipRules.hpp"

#include "support/ElementTexts.hpp"
#include "support/NamedQueryNames.hpp"

#include <vesk/qrv/Connection.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/QueryConfigurationFactory.hpp>

#include <jw/i18n/convert.hpp>
#include <rk/ixo/query/Query.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vesk::qrv::test {
namespace {

// Counts artifacts only. The start without an artifact comes on top, so each named query runs from
// at most seven starts.
constexpr std::size_t kStartPoints = 6;
// Keeps the pairwise section small: seven items give 7 * 7 * 4 = 196 lookups and 7 * 6 * 4 = 168
// rule checks.
constexpr std::size_t kRuleItems = 7;

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, not an
// exception.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The graph and the knowledge are kept as references, so both must outlive the fingerprint; only
// the scratch path is owned.
GraphFingerprint::GraphFingerprint(Graph& graph, const Knowledge& knowledge, Naming naming,
                                   std::filesystem::path scratch)
    : graph_(graph), knowledge_(knowledge), naming_(naming), scratch_(std::move(scratch)) {}

// Runs the sections on a single graph, so whatever one section loads is there for the next. That
// is why counts comes first and the listing sections follow. The save is left out and has to be
// asked for through savedText().
std::string GraphFingerprint::text(bool named) {
    std::string out;
    counts(out);
    lookups(out);
    collections(out);
    traversals(out);
    if (named)
        namedQueries(out);
    rules(out);
    return out;
}

std::string GraphFingerprint::savedText() {
    std::string out;
    files(out);
    return out;
}

std::string GraphFingerprint::text(const Opener& open, const Knowledge& knowledge, Naming naming,
                                   const std::filesystem::path& scratch, bool savesFirst) {
    // Takes a section as a member pointer, so each call can open a graph, run one section on it
    // and let both go. The shared pointer keeps the graph alive while f, which holds a plain
    // reference, works on it.
    const auto section = [&](void (GraphFingerprint::*part)(std::string&), std::string& out) {
        const std::shared_ptr<Graph> graph = open();
        GraphFingerprint f(*graph, knowledge, naming, scratch);
        (f.*part)(out);
    };
    // The saved part has a string of its own, so it ends up last in the result whichever moment it
    // was taken at. Texts made with and without savesFirst can therefore be compared directly.
    std::string saved, out;
    if (savesFirst)
        section(&GraphFingerprint::files, saved);
    // The same order as in text(bool), but the named queries are not optional here.
    for (auto part :
         {&GraphFingerprint::counts, &GraphFingerprint::lookups, &GraphFingerprint::collections,
          &GraphFingerprint::traversals, &GraphFingerprint::namedQueries, &GraphFingerprint::rules})
        section(part, out);
    if (!savesFirst)
        section(&GraphFingerprint::files, saved);
    return out + saved;
}

// --- names --------------------------------------------------------------------------------------

std::string GraphFingerprint::name(const rk::ixo::ModelElement& element) const {
    // The checks for null and for a removed element come before everything else, because the code
    // below dereferences the handle. Callers can pass whatever a lookup returned.
    if (!element)
        return "-";
    const std::string& className = element.get()->metaClass().getName();
    if (!element.get()->isLive())
        return "dead " + className;
    // Keeps what follows the last dot, so a class a.b.Slot gives Slot#<uuid>. Without a dot, rfind
    // returns npos, and npos + 1 wraps to 0, which keeps the whole name.
    if (naming_ == Naming::Uuids)
        return className.substr(className.rfind('.') + 1) + "#" +
               boost::uuids::to_string(element.get()->getUuid());
    // From here on labels are built from keys and nest through their owners: an element foo in
    // file a.c of storage main reads E(F(S(main):a.c):foo). The recursion ends at a storage or at
    // a missing parent, which shows as "-".
    if (const auto s = toArtifactStorage(element))
        return "S(" + s->getCustomId() + ")";
    if (const auto a = toArtifact(element))
        return a->getIsFile() ? "F(" + name(a->getStorage()) + ":" + u8(a->getAddress()) + ")"
                              : "E(" + name(a->getParentArtifact()) + ":" + u8(a->getAddress()) + ")";
    if (const auto t = toTaskEvidence(element))
        return "T(" + t->getType() + ":" + t->getCustomId() + ")";
    // A slot is labelled by its addressing data and not by its relationships. As relationship
    // labels name their end items, going back from a slot to a relationship could recurse without
    // end. Two slots with equal data share a label.
    if (const auto s = toSlot(element))
        return "slot(" + u8(s->getParentAddress()) + "|" +
               std::to_string(static_cast<int>(s->getParentAddressResolutionStrategy())) + "|" +
               u8(s->getAddress()) + ")";
    // The type is printed as its number, followed by the two ends in their direction, so a
    // reversed relationship gets another label.
    if (const auto r = toRelationship(element))
        return "R(" + std::to_string(static_cast<int>(r->getType())) + " " + name(r->getSourceItem()) +
               " -> " + name(r->getDestinationItem()) + ")";
    if (const auto p = toSharedProperty(element))
        return "P(" + p->getName() + "=" + u8(p->getValue()) + ")";
    return className;
}

// Keeps the given order, so a list in another order counts as a difference. Every entry is
// followed by a separator, the last one too: two elements give "[a, b, ]" and none give "[]".
template <class H> std::string GraphFingerprint::names(const std::vector<H>& elements) const {
    std::string s = "[";
    for (const H& e : elements)
        s += name(e) + ", ";
    return s + "]";
}

// --- descriptions -------------------------------------------------------------------------------

std::string GraphFingerprint::describeSlot(const vesk::Slot& slot) const {
    // Null and removed slots stop at their label, since the accessors below need a live element.
    // The other describe methods for single elements keep the same rule.
    std::string s = name(slot);
    if (!slot || !slot.get()->isLive())
        return s;
    s += slotDataOf(slot);
    return s + " handled by " + name(slot->getHandlingArtifact()) + " in " + name(slot->getParentFile());
}

// The slot is described in full after "on", and a relationship without a slot ends in "on -".
std::string GraphFingerprint::describeRelationship(const vesk::Relationship& r) const {
    if (!r || !r.get()->isLive())
        return name(r);
    return name(r) + (r->destinationIsOwner ? " owned by destination" : " owned by source") +
           (r->getIsConnected() ? " connected" : " open") + " on " +
           (r->getSlot() ? describeSlot(r->getSlot()) : "-");
}

std::string GraphFingerprint::describeItem(const vesk::Item& item) const {
    std::string s = name(item);
    if (!item || !item.get()->isLive())
        return s;
    // The lookup by uuid goes through the model and should lead back to the same item, so its
    // label can be checked against the one that starts the line.
    s += " type " + item->getType() + " custom " + textOf(item->getCustomData()) + " named " +
         textOf(item->getNamedProperties()) + " belongs " + std::to_string(graph_.belongsToGraph(item)) +
         " by uuid " + name(findItemByUuid(graph_.getModel(), item.get()->getUuid()));
    // The conversions give a null handle for an item of another kind, so only the parts that fit
    // the item are added. Parent, storage and container may be null and then print as "-".
    if (const vesk::Artifact a = toArtifact(item)) {
        s += a->getIsFile() ? " file" : " element";
        s += " parent " + name(a->getParentArtifact()) + " storage " + name(a->getStorage()) + " status " +
             std::to_string(a->statusWord) + (a->derivationFlag ? " derived" : "") + " slots " +
             names(a->getSlots()) + " container " + name(graph_.getContainer(a)) + " contents " +
             names(graph_.getContents(a)) + " checksummed " + name(graph_.getChecksummedArtifact(a)) +
             " root " + name(graph_.getRootArtifact(a)) + " deriving " +
             name(graph_.getDerivingTaskEvidence(a));
    }
    if (const vesk::TaskEvidence t = toTaskEvidence(item))
        s += " task " + t->getCustomId() + " at " + std::to_string(t->getTime());
    if (const vesk::Slot slot = toSlot(item))
        s += " " + describeSlot(slot);
    // The questions before the list, which would load what they ask about.
    s += " has shared data " + std::to_string(item->hasSharedData());
    // Goes through the known properties, not through those of the item, so absence is tested as
    // well. The value is added only if that exact pair is found: for an item sharing color=red,
    // the known pairs color=blue and color=red give " has color has color=red".
    for (const auto& [property, value] : knowledge_.properties)
        if (item->hasSharedData(property))
            s += " has " + property + (item->findSharedProperty(property, value) ? "=" + u8(value) : "");
    s += " shares " + names(item->getSharedProperties());
    // Each relationship gets an indented line in the order the item returns it, so a change of
    // order shows up in the comparison.
    for (const vesk::Relationship& r : item->getOutgoingRelationships())
        s += "\n    out " + describeRelationship(r);
    for (const vesk::Relationship& r : item->getIncomingRelationships())
        s += "\n    in " + describeRelationship(r);
    return s;
}

std::string GraphFingerprint::describeStorage(const vesk::ArtifactStorage& storage) const {
    if (!storage || !storage.get()->isLive())
        return name(storage);
    // The list and the number are separate questions to the storage, printed together so that a
    // disagreement between them is visible.
    return name(storage) + " files " + names(storage->getArtifacts()) + " count " +
           std::to_string(storage->getNumberOfArtifacts());
}

std::string GraphFingerprint::describeProperty(const vesk::SharedProperty& property) const {
    if (!property || !property.get()->isLive())
        return name(property);
    return name(property) + " on " + names(property->getAssociations());
}

std::string GraphFingerprint::describeResult(const QueryResult& result) const {
    // A traversal's collections, or a selection's rows: each kind refuses the other's.
    std::string s;
    // The exception is the test for the kind of result: anything but "ok" means that the traversal
    // accessors refused, and the rows are read instead. The text of that exception is not printed.
    const std::string traversal = outcomeOf([&] {
        s = "items " + names(result.getItems()) + " roots " + names(result.getRootItems()) + " leaves " +
            names(result.getLeafItems()) + " relationships " + names(result.getRelationships()) +
            " properties " + names(result.getSharedProperties()) + " connections [";
        // Each connection is written as left item, relationship and right item, so the pairing is
        // compared and not just the separate lists above.
        for (const Connection& c : result.getConnections())
            s +=
                name(c.getLeftItem()) + " " + name(c.getRelationship()) + " " + name(c.getRightItem()) + ", ";
        s += "]";
    });
    if (traversal != "ok") {
        // Rows, and items in them, come in element-uuid order, which graphs that made their items
        // apart do not share: by keys they compare as sets.
        std::vector<std::string> rows;
        // This call is outside outcomeOf, so an exception from it leaves describeResult.
        // namedQueries() catches it and records it; traversals() lets it through.
        for (const QueryResult::Row& row : result.getSequences()) {
            // With uuid labels the order is meaningful, so cells and rows stay as they came.
            if (naming_ == Naming::Uuids) {
                rows.push_back(names(row));
                continue;
            }
            std::vector<std::string> cells;
            for (const vesk::Item& item : row)
                cells.push_back(name(item));
            // Sorting drops the column an item stood in: the rows (b, a) and (a, b) both become
            // "[a, b, ]".
            std::sort(cells.begin(), cells.end());
            std::string text = "[";
            for (const std::string& cell : cells)
                text += cell + ", ";
            rows.push_back(text + "]");
        }
        // Has to follow the sorting of cells, because a row's text depends on their order. Equal
        // rows are kept, so their number still counts.
        if (naming_ == Naming::Keys)
            std::sort(rows.begin(), rows.end());
        // Assigns instead of appending, which discards anything the traversal attempt had already
        // put into s.
        s = "rows [";
        for (const std::string& row : rows)
            s += row + " ";
        s += "]";
    }
    s += " error " + std::to_string(result.hasError());
    if (naming_ == Naming::Uuids) {
        std::ostringstream checksum;
        checksum << std::hex << result.getChecksum();
        s += " checksum " + checksum.str();
    }
    return s;
}

// --- sections -----------------------------------------------------------------------------------

void GraphFingerprint::lookups(std::string& out) {
    // The knowledge is held in sorted sets, so equal knowledge gives the lines in the same order
    // for both graphs. A storage that is not found prints as "-".
    for (const std::string& s : knowledge_.storages)
        out += "storage " + s + ": " + describeStorage(graph_.getStorageByCustomId(s)) + "\n";
    // Takes the id from the item just found and asks the graph for it again, so the address lookup
    // and the id lookup can be compared. A null item has no id to ask for and gives "-".
    const auto byId = [&](const vesk::Item& item) {
        out +=
            "  by id " + (item ? name(graph_.getById<vesk::Item>(item->getId())) : std::string("-")) + "\n";
    };
    // Known removed files are asked for too, and a lookup that finds nothing is a line like any
    // other. The pair holds the storage first, while the lookup takes the address first.
    for (const auto& [s, a] : knowledge_.files) {
        const vesk::Artifact found = graph_.getArtifactByAddress(a, s);
        out += "file " + s + ":" + u8(a) + ": " + describeItem(found) + "\n";
        byId(found);
    }
    // The argument order is reversed against the tuple: address, file, storage.
    for (const auto& [s, f, a] : knowledge_.elements) {
        const vesk::Artifact found = graph_.getArtifactByAddress(a, f, s);
        out += "element " + s + ":" + u8(f) + ":" + u8(a) + ": " + describeItem(found) + "\n";
        byId(found);
    }
    for (const auto& [t, c] : knowledge_.tasks) {
        const vesk::TaskEvidence found = graph_.getTaskEvidenceByCustomId(t, c);
        out += "task " + t + ":" + c + ": " + describeItem(found) + "\n"; // NOLINT(performance-*)
        byId(found);
    }
    // Goes to the index with an id computed from name and value, so a property is looked up even
    // if no item shares it.
    for (const auto& [n, v] : knowledge_.properties) {
        const vesk::SharedProperty* found =
            graph_.getSharedPropertyIndex().findById(vesk::SharedProperty::createId(n, v));
        // No entry and a tombstone both mean none: an index opened anew has no tombstones.
        out += "property " + n + "=" + u8(v) + ": " +
               (found == nullptr || !*found ? std::string("none") : describeProperty(*found)) + "\n";
    }
}

void GraphFingerprint::collections(std::string& out) {
    const rk::ixo::Model& model = graph_.getModel();
    const std::vector<vesk::Artifact> files = graph_.getAllFileArtifacts();
    out += "files " + names(files) + "\n";
    // Lists the elements under the file that the graph assigns them to, which the flat artifact
    // list below does not show.
    for (const vesk::Artifact& f : files)
        out += "  elements of " + name(f) + " " + names(graph_.getAllElementsOf(f)) + "\n";
    out += "artifacts " + names(collectAllArtifacts(model)) + "\n";
    out += "task evidences " + names(collectAllTaskEvidences(model)) + "\n";
    out += "slots " + names(collectAllSlots(model)) + "\n";
    out += "unresolved " + std::to_string(graph_.getNumberOfUnresolvedRelationships()) + " " +
           names(graph_.getAllUnresolvedRelationships()) + "\n";
    // Splits the list above by type, so a relationship filed under the wrong type shows even when
    // the total is right.
    for (int type = 1; type <= 4; ++type)
        out += "  of type " + std::to_string(type) + " " +
               names(graph_.getAllUnresolvedRelationships(vesk::RelationshipType{type})) + "\n";
    rk::ixo::query::Query<vesk::Relationship> relationships(model);
    out += "relationships " + std::to_string(relationships.count()) + " " + names(relationships.toVector()) +
           "\n";
    // Storages and properties are taken from the model itself, so ones that the knowledge does not
    // name appear as well.
    for (const auto& s : rk::ixo::query::Query<vesk::ArtifactStorage>(model).toVector())
        out += "stored " + describeStorage(s) + "\n";
    for (const auto& p : rk::ixo::query::Query<vesk::SharedProperty>(model).toVector())
        out += "shared " + describeProperty(p) + "\n";
    // Puts the type constraint on a model query directly. counts() asks about the same types
    // through the collecting functions, so the text holds both ways of asking.
    for (const std::string& type : knowledge_.types) {
        rk::ixo::query::Query<vesk::Item> ofType(model);
        ofType.constrain(vesk::Item::type(), 0, rk::ixo::Value(rk::ixo::meta::Type::stdString(), type));
        out +=
            "of type " + type + " " + std::to_string(ofType.count()) + " " + names(ofType.toVector()) + "\n";
    }
    // Items that no lookup reaches (slots, items whose id no longer follows their address) too.
    for (const vesk::Item& item : collectAllItems(model))
        out += "item " + describeItem(item) + "\n";
}

void GraphFingerprint::counts(std::string& out) {
    // Counted before anything is listed: a graph over a store counts what it has not loaded.
    const rk::ixo::Model& model = graph_.getModel();
    using namespace vesk::hx;
    // Six totals without labels, in this order: items, artifacts, task evidences, slots,
    // relationships, shared properties.
    out += "counts " + std::to_string(countItems(model)) + " " + std::to_string(countArtifacts(model)) + " " +
           std::to_string(countTaskEvidences(model)) + " " + std::to_string(countSlots(model)) + " " +
           std::to_string(countRelationships(model)) + " " + std::to_string(countSharedProperties(model)) +
           "\n";
    // A copy, because the knowledge is const and the empty type is asked about as well. The insert
    // changes nothing if that type is already known.
    std::set<std::string> types = knowledge_.types;
    types.insert("");
    for (const std::string& type : types)
        out += "counts of type " + type + ": " + std::to_string(countItemsOfType(model, type)) + " " +
               std::to_string(countArtifactsOfType(model, type)) + " " +
               std::to_string(countTaskEvidencesOfType(model, type)) + " " +
               std::to_string(countSlotsOfType(model, type)) + " items " +
               names(collectItemsOfType(model, type)) + " artifacts " +
               names(collectArtifactsOfType(model, type)) + " tasks " +
               names(collectTaskEvidencesOfType(model, type)) + " slots " +
               names(collectSlotsOfType(model, type)) + "\n";
    // Runs one value past each end of the 1 to 4 that collections() and rules() use, so types
    // outside that range are asked about too.
    for (int type = 0; type <= 5; ++type)
        out += "relationships of type " + std::to_string(type) + " " +
               names(collectRelationshipsOfType(model, vesk::RelationshipType{type})) + "\n";
    out += "all relationships " + names(collectRelationships(model)) + " shared " +
           names(collectSharedProperties(model)) + "\n";
}

void GraphFingerprint::traversals(std::string& out) {
    for (const vesk::Artifact& f : graph_.getAllFileArtifacts()) {
        // Follows relationships of every kind in both directions and sets no depth of its own. The
        // root is given by uuid, which pins the walk to this one file.
        Query everything;
        everything.setRootNodeExpression(exprArtifact(f.get()->getUuid()));
        everything.addOutgoingExpression(exprAny(), exprAny(), exprAny());
        everything.addIncomingExpression(exprAny(), exprAny(), exprAny());
        out += "walk from " + name(f) + ": " + describeResult(*everything.execute(graph_)) + "\n";
        // The narrow counterpart: outgoing containment only, at most two steps deep.
        Query contents;
        contents.setRootNodeExpression(exprArtifact(f.get()->getUuid()));
        contents.addOutgoingExpression(exprAny(), exprRelationshipContains(), exprAny());
        contents.setMaximumTraverseDepth(2);
        out += "contents of " + name(f) + ": " + describeResult(*contents.execute(graph_)) + "\n";
    }
    // Start sets that the model's indexes answer: by type, by an indexed property's value, and
    // by custom data and shared properties.
    std::vector<std::pair<std::string, std::unique_ptr<IExpression>>> roots;
    roots.emplace_back("items", exprItem());
    roots.emplace_back("slots", exprSlot());
    roots.emplace_back("task evidences", exprTaskEvidence());
    roots.emplace_back("files", exprArtifact({ExpressionConstraint(u"IsFile", {u"true"})}, {}, {}));
    roots.emplace_back("linked", exprItem({}, {ExpressionConstraint(u"LinkType", {u"Implement"})}, {}));
    // Each type is asked for twice, as artifacts and as items, since items of other kinds can have
    // a type as well.
    for (const std::string& type : knowledge_.types) {
        roots.emplace_back("artifacts of " + type, exprArtifact(type));
        roots.emplace_back("items of " + type, exprItem(type));
    }
    // The start sets below constrain the address alone, so an address used in two storages must be
    // asked only once: (s1, a.c) and (s2, a.c) leave a single a.c.
    std::set<std::u16string> addresses;
    for (const auto& [storage, address] : knowledge_.files)
        addresses.insert(address);
    for (const std::u16string& address : addresses) {
        roots.emplace_back("at " + u8(address),
                           exprArtifact({ExpressionConstraint(u"Address", {address})}, {}, {}));
        roots.emplace_back("slots in " + u8(address),
                           exprSlot({ExpressionConstraint(u"ParentAddress", {address})}, {}, {}));
    }
    for (const auto& [property, value] : knowledge_.properties)
        roots.emplace_back("sharing " + property + "=" + u8(value),
                           exprItem({}, {}, {ExpressionConstraint(jw::i18n::to_ustring(property), {value})}));
    // One step outwards from each start set is enough to show which items it holds and what they
    // point to. The expressions stay owned by roots, which outlives every query of the loop.
    for (const auto& [label, root] : roots) {
        Query step;
        step.setRootNodeExpression(root);
        step.addOutgoingExpression(exprAny(), exprAny(), exprAny());
        step.setMaximumTraverseDepth(1);
        out += "from " + label + ": " + describeResult(*step.execute(graph_)) + "\n";
    }
}

void GraphFingerprint::namedQueries(std::string& out) {
    // Sub-queries would be answered from what an earlier fingerprint left in the cache.
    graph_.clearLiveQueryResultCache();
    // The null item stands for running a query without a start point, and its lines read "from -".
    std::vector<vesk::Item> starts{vesk::Item()};
    // The vector already holds the null start, so the test uses <=: artifacts are added while the
    // size is 1 to 6, which ends at 7 entries.
    for (const vesk::Artifact& a : collectAllArtifacts(graph_.getModel()))
        if (starts.size() <= kStartPoints)
            starts.push_back(a);
    const QueryConfigurationFactory factory;
    std::vector<std::u16string> queries(std::begin(kWholeGraphQueries), std::end(kWholeGraphQueries));
    queries.insert(queries.end(), std::begin(kUnitQueries), std::end(kUnitQueries));
    for (const std::u16string& query : queries) {
        for (const vesk::Item& start : starts) {
            // The configuration is requested for each pair of query and start, because the start
            // point is written into it as a parameter.
            const QueryConfiguration configuration = factory.createNamedQueryConfiguration(query);
            if (start)
                configuration->setParameter(u"StartPointUuid", uuidToUString(start.get()->getUuid()));
            std::string answer;
            // A query that raises is a result too: its message takes the place of the answer and
            // the loop goes on. Reading the result happens inside the same call, so failures there
            // are recorded as well.
            const std::string raised =
                outcomeOf([&] { answer = describeResult(*Query(configuration).execute(graph_)); });
            out += u8(query) + " from " + name(start) + ": " + (raised == "ok" ? answer : raised) + "\n";
        }
    }
}

void GraphFingerprint::rules(std::string& out) {
    std::vector<vesk::Item> items = collectAllItems(graph_.getModel());
    // Guarded because resize would also grow a shorter list, filling it with null items.
    if (items.size() > kRuleItems)
        items.resize(kRuleItems);
    // Every ordered pair is asked about, an item with itself included, so both directions between
    // two items appear.
    for (const vesk::Item& source : items)
        for (const vesk::Item& destination : items)
            for (int type = 1; type <= 4; ++type) {
                const vesk::RelationshipType t{type};
                out += "between " + name(source) + " " + std::to_string(type) + " " + name(destination) +
                       ": " + name(graph_.getRelationship(source, t, destination)) + "\n";
                // An item paired with itself gets no rule line. For the others the verdict is "ok"
                // or the text of what the check raised.
                if (!(source == destination))
                    out += "rule " + name(source) + " " + std::to_string(type) + " " + name(destination) +
                           ": " + outcomeOf([&] { checkRelationshipRules(source, t, destination); }) + "\n";
            }
}

void GraphFingerprint::files(std::string& out) {
    // Taken from the graph being saved, to find the same uuid in the written text further down.
    const std::string model = boost::uuids::to_string(graph_.getModel()->getUuid());
    // Both formats go through the same steps with member pointers. The list needs one common tuple
    // type, so the xml and json methods must keep matching signatures.
    for (const auto& files : {std::tuple{"xml", &Graph::saveAsXml, &Graph::loadFromXml},
                              std::tuple{"json", &Graph::saveAsJson, &Graph::loadFromJson}}) {
        // Named apart: clang-14 cannot capture a structured binding in a lambda.
        const char* format = std::get<0>(files);
        const auto save = std::get<1>(files);
        const auto load = std::get<2>(files);
        // The names are fixed, so each run overwrites the files of the one before. Fingerprints
        // taken at the same time need separate scratch directories.
        const std::filesystem::path file = scratch_ / (std::string("fingerprint.") + format);
        bool saved = false;
        out += std::string("save as ") + format + ": " +
               outcomeOf([&] { saved = (graph_.*save)(file.u16string()); }) + " " + std::to_string(saved) +
               "\n";
        if (naming_ == Naming::Uuids) {
            std::string text = read(file);
            // Replaces the first occurrence of the model's uuid with fixed words, so that files
            // saved from models with different uuids can still compare equal. A text without it
            // stays as it is.
            if (const std::size_t at = text.find(model); at != std::string::npos)
                text.replace(at, model.size(), "the model");
            out += text + "\n";
        }
        Graph loaded(u"", false);
        // A failed load is written down and does not stop the section; the graph is described in
        // whatever state it was left.
        out += "loaded: " + outcomeOf([&] { (loaded.*load)(file.u16string()); }) + "\n";
        // Repeats the questions with the same knowledge and naming, so the reloaded graph's
        // answers can be set against the original's. Leaving out files() here is what keeps this
        // from recursing.
        GraphFingerprint again(loaded, knowledge_, naming_, scratch_);
        again.lookups(out);
        again.collections(out);
        again.counts(out);
    }
}

} // namespace vesk::qrv::test
