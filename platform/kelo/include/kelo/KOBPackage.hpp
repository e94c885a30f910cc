#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelo {

class KOBClassInfo;

// A host package: the class records registered in it, in order, and its sub-packages.
class KOBPackage {
public:
    // Bit of the add operation's flags: the package takes the record over and frees it.
    static constexpr int kOwnsRecord = 0x2;

    KOBPackage(std::string name, KOBPackage* parent);
    KOBPackage(const KOBPackage&) = delete;
    KOBPackage& operator=(const KOBPackage&) = delete;
    ~KOBPackage();

    // The dotted full name, "vesk.qrv".
    const std::string& getName() const noexcept { return name_; }
    KOBPackage* getParent() const noexcept { return parent_; }

    // Registers the class "<package>.<short name>"; the class is defined when first used.
    void addClass(KOBClassInfo* record, int flags);
    const std::vector<KOBClassInfo*>& getClassRecords() const noexcept { return records_; }

    KOBPackage* getSubPackage(const std::string& name);

private:
    std::string name_;
    KOBPackage* parent_;
    std::vector<KOBClassInfo*> records_;
    std::vector<KOBClassInfo*> owned_;
    std::map<std::string, std::unique_ptr<KOBPackage>> subPackages_;
};

// The top-level package of that name, made on first request.
KOBPackage* hqGetGlobalPackage(const char* name);
KOBPackage* hqGetSubPackage(KOBPackage* package, const char* name);

namespace internal {

// Forgets every package, with the records they own, and every class that modules registered;
// the host's own classes stay. Used by a host before it loads modules afresh.
void resetModules();
// Host objects alive now.
std::size_t liveHostObjects();

} // namespace internal

} // namespace kelo
