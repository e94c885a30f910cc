/*
 * Stores each distinct name once and hands out ids that point at the stored text, so equal names
 * give equal pointers. Null and empty names give the null id, whose text is empty.
 */
#include <kelo/Interned.hpp>

#include <mutex>
#include <unordered_set>

namespace kelo {

namespace internal {

class Interner {
public:
    static KOBInternedBase intern(const std::string& name) {
        if (name.empty())
            return {};
        static std::mutex mutex;
        // Never destroyed: ids may be compared while other statics are torn down.
        static auto* names = new std::unordered_set<std::string>;
        std::lock_guard lock(mutex);
        // Set elements keep their address when the set grows, so earlier ids stay valid.
        return KOBInternedBase(&*names->insert(name).first);
    }
};

KOBInternedBase makeInterned(const char* name) {
    return name == nullptr ? KOBInternedBase() : Interner::intern(name);
}

KOBInternedBase makeInterned(const std::string& name) {
    return Interner::intern(name);
}

} // namespace internal

const std::string& KOBInternedBase::str() const noexcept {
    static const std::string empty;
    return text_ == nullptr ? empty : *text_;
}

} // namespace kelo
