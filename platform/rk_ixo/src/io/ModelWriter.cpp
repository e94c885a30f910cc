#include "ModelWriter.hpp"

#include "AtomicFile.hpp"
#include "ClassCatalog.hpp"

#include <rk/ixo/io/IoMessages.hpp>
#include <rk/ixo/query/QueryCore.hpp>

#include <corvel/core/except/Exception.hpp>

#include <stdexcept>

namespace rk::ixo::io::detail {
namespace {

using corvel::core::except::throwMessage;

// A document names one package: that of every class with elements in the model, or the
// framework's own for a model without elements.
const meta::Package& packageOf(const Model& model, ClassCatalog& catalog, const std::u16string& path) {
    const meta::Package* package = nullptr;
    for (const meta::MetaClass* c : ModelElement::metaClass().getConcreteClasses()) {
        const rk::ixo::detail::ListHead* extent = model->extent(*c);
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

} // namespace

void writeModel(const Model& model, SerializationOutput& output, DocumentWriter& writer) {
    if (!model)
        throw std::invalid_argument("rk::ixo::io: no model to serialize");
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
            writer.property(out, p, impl.getValue(p.property));
        writer.endElement(out);
        file.flushIfFull();
    }
    writer.endDocument(out);
    file.commit();
}

} // namespace rk::ixo::io::detail
