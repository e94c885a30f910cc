#pragma once

#include <kelo/KOBClassInfo.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/References.hpp>
#include <kelo/factory/StdShareable.hpp>

#include <string>
#include <type_traits>

namespace kelo::factory {

// A record that knows its class's short name and one-line description.
class KeloFactoryClassInfo : public KOBClassInfo {
public:
    KeloFactoryClassInfo(std::string shortName, std::string description)
        : shortName_(std::move(shortName)), description_(std::move(description)) {}

    const char* getShortName() const override { return shortName_.c_str(); }
    const char* getDescription() const override { return description_.c_str(); }
    const char* getDetailedDescription() const override { return description_.c_str(); }
    bool isFactoryClass() const override { return true; }

private:
    std::string shortName_;
    std::string description_;
};

// Records of handle classes: host objects refer to native objects of T.
template <class T, bool ValueSemantics> class HandleClassInfo : public KeloFactoryClassInfo {
public:
    using KeloFactoryClassInfo::KeloFactoryClassInfo;

    bool hasValueSemantics() const override { return ValueSemantics; }
    bool isHandleClass() const override { return true; }
};

// Records of shareable classes; the native object the host passes is the StdShareable part.
template <class T> class StdShareableHandleClassInfo : public HandleClassInfo<T, false> {
public:
    using HandleClassInfo<T, false>::HandleClassInfo;

    void release(void* nativeObject) override {
        static_assert(std::is_base_of_v<full::StdShareable, T>, "T must be shareable");
        auto* object = static_cast<full::StdShareable*>(nativeObject);
        if (object != nullptr) {
            const int sharing = object->getSharingType();
            if (sharing == 0 || sharing == 2)
                full::releaseReference(object);
        }
        basic::BindingRegistry::remove(object);
    }
};

} // namespace kelo::factory
