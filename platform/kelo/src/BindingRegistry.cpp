#include <kelo/factory/BindingRegistry.hpp>

#include <mutex>
#include <unordered_map>

namespace kelo::factory::basic {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, void*> bindings;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

void BindingRegistry::retract(const void* object) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.bindings.erase(object);
}

void BindingRegistry::bind(const void* object, void* hostObject) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.bindings[object] = hostObject;
}

void* BindingRegistry::lookup(const void* object) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.bindings.find(object);
    return it == r.bindings.end() ? nullptr : it->second;
}

std::size_t BindingRegistry::size() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.bindings.size();
}

} // namespace kelo::factory::basic
