// Host values built from the input, passed to the methods of the host classes as a script would:
// every registration of every class can be chosen, with any host value in any argument place.
// The expected refusals are the host's errors, the system's message exceptions and the standard
// errors the methods document; anything else, or a sanitizer report, is a finding.

#include "FuzzSupport.hpp"

#include <kelo/HostError.hpp>
#include <kelo/KOBClass.hpp>
#include <kelo/KOBMethodInfo.hpp>
#include <kelo/evArray.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/testhost/TestHost.hpp>
#include <kelo/testhost/Value.hpp>

#include <vesk/ArtifactModel.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kelo::testhost;

const char* const kClasses[] = {"vesk.Graph",
                                "vesk.qrv.ExpressionFactory",
                                "vesk.qrv.ExpressionConstraint",
                                "vesk.qrv.Expression",
                                "vesk.qrv.Query",
                                "vesk.qrv.QueryResult",
                                "vesk.qrv.Connection",
                                "vesk.qrv.UnresolvedRelationshipBuilder"};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::u16string text() {
        std::u16string out;
        for (std::size_t n = byte() % 24; n > 0 && !done(); --n)
            out += static_cast<char16_t>(byte() | (byte() % 4 == 0 ? 0xD800 : 0));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// What one run works on: objects of every class and a few model elements, made through the host.
struct Pool {
    explicit Pool(TestHost& host) {
        graph = host.construct("vesk.Graph");
        const vesk::ArtifactStorage outside =
            vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("ws").create();
        Value storage = host.call(graph, "addStorage", {element(outside)});
        Value file = host.call(graph, "try_createArtifact", {text(u"/p/a.mdl"), storage});
        Value block = host.call(graph, "try_createArtifact", {text(u"blk"), file});
        Value relationship =
            host.call(graph, "addRelationship", {file, enumValue("vesk.RelationshipType", 2), block});
        Value any = host.callStatic("vesk.qrv.ExpressionFactory", "exprAny");
        Value query = host.construct("vesk.qrv.Query");
        host.call(query, "setRootNodeExpression", {any}, 0);
        host.call(query, "addOutgoingExpression", {any, any, any}, 0);
        Value result = host.call(query, "execute", {graph});
        objects = {graph,
                   host.construct("vesk.qrv.ExpressionFactory"),
                   host.construct("vesk.qrv.ExpressionConstraint", {text(u"Type"), cellOfTexts({u"t"})}),
                   any,
                   query,
                   result,
                   host.call(result, "getConnections").element(0),
                   host.construct("vesk.qrv.UnresolvedRelationshipBuilder")};
        elements = {storage, file, block, relationship, host.call(graph, "getModel")};
    }

    rk::ixo::Model elsewhere = rk::ixo::Model::create();
    Value graph;
    std::vector<Value> objects;  // one per class, in the order of kClasses
    std::vector<Value> elements; // a storage, a file, an element, a relationship, the model
};

Value makeValue(Input& in, const Pool& pool, int depth = 0) {
    switch (in.byte() % 14) {
    case 0:
        return text(in.text());
    case 1: {
        std::vector<std::u16string> texts(in.byte() % 4);
        for (auto& t : texts)
            t = in.text();
        return stringArray(texts);
    }
    case 2: {
        std::vector<Value> cells(in.byte() % 4);
        for (auto& c : cells)
            c = depth < 2 ? makeValue(in, pool, depth + 1) : number(in.byte());
        return cellOf(cells);
    }
    case 3:
        return number(static_cast<double>(static_cast<std::int8_t>(in.byte())) / (in.byte() % 3 + 1));
    case 4:
        return logical(in.byte() % 2 != 0);
    case 5:
        return int32(static_cast<std::int32_t>(in.byte() << 24 | in.byte()));
    case 6:
        return enumValue(in.byte() % 2 ? "vesk.RelationshipType" : "vesk.ResolutionType",
                         static_cast<std::int32_t>(static_cast<std::int8_t>(in.byte())));
    case 7:
        return empty();
    case 8:
        return emptyOf(kClasses[in.byte() % std::size(kClasses)]);
    case 9:
        return pool.objects[in.byte() % pool.objects.size()];
    case 10:
        return pool.elements[in.byte() % pool.elements.size()];
    case 11: {
        std::vector<Value> some;
        for (std::size_t n = in.byte() % 3 + 1; n > 0; --n)
            some.push_back(in.byte() % 2 ? pool.elements[in.byte() % pool.elements.size()]
                                         : pool.objects[in.byte() % pool.objects.size()]);
        return objects(some);
    }
    case 12:
        return Value(evCreateCellMatrix(in.byte() % 3, in.byte() % 3));
    default:
        return text(std::string(in.byte() % 2 ? "00000000-0000-0000-0000-000000000000" : "{abc}"));
    }
}

// Paths are what these open or write; a fuzzer must not make files and folders at random.
bool takesAPath(const std::string& className, const kelo::KOBMethodInfo& m) {
    const std::string name = m.getName();
    if (m.isConstructor())
        return className == "vesk.Graph" && !m.getSignature()->getArgumentTypes().empty();
    return name.rfind("save", 0) == 0 || name.rfind("load", 0) == 0;
}

template <class F> void expectRefusalOrResult(F&& call) {
    try {
        call();
    } catch (const kelo::HostError&) {
    } catch (const corvel::core::except::IMsgIDException&) {
    } catch (const std::invalid_argument&) {
    } catch (const std::bad_weak_ptr&) {
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()) != "invalid uuid string")
            vesk::fuzz::finding(std::string("a runtime error: ") + e.what());
    } catch (const std::exception& e) {
        vesk::fuzz::finding(std::string("an unexpected exception: ") + e.what());
    }
}

// Calls chosen by the input, until it is used up.
void run(TestHost& host, const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    Pool pool(host);
    while (!in.done()) {
        const std::size_t c = in.byte() % std::size(kClasses);
        kelo::KOBClass& cls = host.classOf(kClasses[c]);
        const auto& methods = cls.getMethods();
        const kelo::KOBMethodInfo& m = *methods[in.byte() % methods.size()];
        const std::string name = m.getName();
        if (takesAPath(kClasses[c], m))
            continue;
        std::vector<Value> args;
        std::size_t n = m.getSignature()->getArgumentTypes().size();
        if (m.takesObjectFirst() && n > 0)
            --n;
        for (std::size_t i = 0; i < n; ++i)
            args.push_back(makeValue(in, pool));
        const bool onEmptyObject = in.byte() % 8 == 0;
        expectRefusalOrResult([&] {
            if (m.isConstructor())
                host.construct(kClasses[c], args);
            else if (m.isStatic())
                host.callStatic(kClasses[c], name, args);
            else
                host.call(onEmptyObject ? emptyOf(kClasses[c]) : pool.objects[c], name, args, in.byte() % 2);
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TestHost host(VESK_QRV_MODULE, "vesk_qrv");
    const std::size_t bindings = kelo::factory::basic::BindingRegistry::size();
    run(host, data, size);
    // Every host value of the run is gone, so no host object may be left in the registry.
    if (kelo::factory::basic::BindingRegistry::size() != bindings)
        vesk::fuzz::finding("host objects outlive the values that held them");
    return 0;
}
