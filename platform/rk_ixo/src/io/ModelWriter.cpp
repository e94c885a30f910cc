#include "ModelWriter.hpp"

#include "AtomicFile.hpp"
#include "ClassCatalog.hpp"

#include <rk/ixo/io/IoMessages.hpp>
#include <rk/ixo/query/QueryCore.hpp>

#include <corvel/core/except/Exception.hpp>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace rk::ixo::io::detail {
namespace {

using corvel::core::except::throwMessage;

// A document names one package: that of every class with elements in the model, or the
// framework's own for a model without elements.
const meta::Package& packageOf(const Model& model, ClassCatalog& catalog, const std::u16string& path) {
    const meta::Package* package = nullptr;
    for (const meta::MetaClass* c : ModelElement::metaClass().getConcreteClasses()) {
        const rk::ixo::detail::MemberList* extent = model->extent(*c);
        if (extent == nullptr || extent->count == 0)
            continue;
        const meta::Package* owner = catalog.of(*c).package();
        if (owner == nullptr)
            throwMessage(msg::ClassWithoutPackage(path, c->getName()));
        if (package != nullptr && owner != package)
            throwMessage(msg::MixedPackages(path, package->getName(), owner->getName()));
        package = owner;
    }
    return package != nullptr ? *package : meta::FrameworkPackage::getInstance();
}

// A reference to a destroyed element names nothing a file could hold: it is written as none, so
// that the file loads again.
Value withoutDeadReferences(Value v) {
    const auto live = [](const ModelElement& e) { return e && e.get()->isLive(); };
    if (const auto* e = std::get_if<ModelElement>(&v.payload()); e != nullptr && *e && !live(*e))
        return Value(*v.type(), ModelElement());
    if (const auto* list = std::get_if<ElementList>(&v.payload());
        list != nullptr && !std::all_of(list->begin(), list->end(), live)) {
        ElementList kept;
        std::copy_if(list->begin(), list->end(), std::back_inserter(kept), live);
        return Value(*v.type(), std::move(kept));
    }
    return v;
}

} // namespace

void writeModel(const Model& model, SerializationOutput& output, DocumentWriter& writer) {
    if (!model)
        throw std::invalid_argument("rk::ixo::io: no model to serialize");
    // A file holds the whole model, what a lazy store has not handed over yet included.
    model->loadAll();
    ClassCatalog catalog;
    const meta::Package& package = packageOf(model, catalog, output.getPath());
    AtomicFile file(output.getPath());
    std::string& out = file.buffer();
    writer.beginDocument(out, package, model->getUuid());
    query::Cursor elements = query::QueryCore(model, ModelElement::metaClass(), 1).open();
    for (ModelElement e = elements.next(); e; e = elements.next()) {
        const ModelElementImpl& impl = *e.get();
        const PersistedClass& c = catalog.of(impl.metaClass());
        writer.beginElement(out, c, impl.getUuid());
        for (const PersistedProperty& p : c.properties())
            writer.property(out, p, withoutDeadReferences(impl.getValue(p.property)));
        writer.endElement(out);
        file.flushIfFull();
    }
    writer.endDocument(out);
    file.commit();
}

} // namespace rk::ixo::io::detail
