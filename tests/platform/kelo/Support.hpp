/*
 * Shared base of these tests: a countable native class, the record that registers it as
 * "ktest.Thing", and a fixture that installs the record before each test. Natives come from
 * makeThing, host arrays are held in Owned, and expected failures are read through hostErrorId.
 */
#pragma once

#include <kelo/kelo.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace kelo::test {

// A shareable native of the test class "ktest.Thing"; counts its instances.
class Thing : public factory::full::StdShareable {
public:
    // Every sharing type can be tried with this one class, because the value is handed back
    // unchanged by getSharingType.
    explicit Thing(int sharing = 0) : sharing_(sharing) { ++live; }
    ~Thing() override { --live; }
    int getSharingType() const override { return sharing_; }
    std::string getFullyQualifiedKeloTypeName() const override { return "ktest.Thing"; }

    static inline int live = 0;

private:
    int sharing_;
};

inline std::shared_ptr<Thing> makeThing(int sharing = 0) {
    return std::shared_ptr<Thing>(new Thing(sharing));
}

// Takes the class definition as a function, so a test can add members without a new record type;
// an empty function defines none.
class ThingRecord : public factory::StdShareableHandleClassInfo<Thing> {
public:
    using Definition = std::function<void(KOBClassBuilder&)>;
    ThingRecord(const char* name, const char* description, Definition define = {})
        : StdShareableHandleClassInfo(name, description), define_(std::move(define)) {}
    void defineClass(KOBClassBuilder& builder) override {
        if (define_)
            define_(builder);
    }

private:
    Definition define_;
};

inline KOBInternedBase idOf(const char* name) {
    return internal::makeInterned(name);
}

// Registers "ktest.Thing" afresh for every test and forgets it afterwards.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        internal::resetModules();
        // The package takes over the record, so nothing here deletes it.
        hqGetGlobalPackage("ktest")->addClass(new ThingRecord("Thing", "A thing."), KOBPackage::kOwnsRecord);
    }
    // Runs after the locals of the test body are gone, so the Owned arrays are destroyed while the
    // class is still registered.
    void TearDown() override { internal::resetModules(); }

    static KOBInternedBase thingId() { return idOf("ktest.Thing"); }
};

// Owns a host array for the length of a test.
struct Owned {
    explicit Owned(evArray_tag* a) : array(a) {}
    // A copy would destroy the same array twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { evDestroyArray(array); }
    evArray_tag* get() const { return array; }
    evArray_tag* array;
};

// Gives an empty string when f raises nothing; exceptions other than HostError pass through to the
// test.
inline std::string hostErrorId(const std::function<void()>& f) {
    try {
        f();
    } catch (const HostError& e) {
        return e.identifier();
    }
    return "";
}

} // namespace kelo::test
