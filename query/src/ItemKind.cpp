/*
 * Classifies a model element by its metaclass, which lets a caller such as Query::accept pick the
 * handle type with one switch. Null and elements no longer live give NONE.
 */
#include "ItemKind.hpp"

#include <vesk/ArtifactModel.hpp>

namespace vesk::qrv {
namespace {

struct KindClasses {
    const rk::ixo::meta::MetaClass& artifact = vesk::Artifact::metaClass();
    const rk::ixo::meta::MetaClass& taskEvidence = vesk::TaskEvidence::metaClass();
    const rk::ixo::meta::MetaClass& slot = vesk::Slot::metaClass();
};

// The static is made on the first call, thread-safely, and holds references to the metaclasses.
const KindClasses& kindClasses() {
    static const KindClasses classes;
    return classes;
}

} // namespace

ItemKind itemKindOf(const rk::ixo::ModelElementImpl* element) {
    if (element == nullptr || !element->isLive())
        return ItemKind::NONE;
    const KindClasses& k = kindClasses();
    const rk::ixo::meta::MetaClass& c = element->metaClass();
    // Comparing addresses settles the exact classes without isSameOrDerivedFrom; a plain Slot is
    // decided at the third comparison. Derived classes fall through to the slower tests.
    if (&c == &k.artifact)
        return ItemKind::ARTIFACT;
    if (&c == &k.taskEvidence)
        return ItemKind::TASK_EVIDENCE;
    if (&c == &k.slot)
        return ItemKind::SLOT;
    if (c.isSameOrDerivedFrom(k.artifact))
        return ItemKind::ARTIFACT;
    if (c.isSameOrDerivedFrom(k.taskEvidence))
        return ItemKind::TASK_EVIDENCE;
    if (c.isSameOrDerivedFrom(k.slot))
        return ItemKind::SLOT;
    return ItemKind::NONE;
}

} // namespace vesk::qrv
