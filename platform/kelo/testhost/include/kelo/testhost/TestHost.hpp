#pragma once

#include <kelo/KOBClass.hpp>
#include <kelo/KOBMethodInfo.hpp>
#include <kelo/KOBValue.hpp>
#include <kelo/testhost/Value.hpp>

#include <string>
#include <vector>

namespace kelo::testhost {

// Loads a built module and drives its classes as host scripts do. Host errors arrive as
// kelo::HostError, native exceptions unchanged. One host at a time; every value it handed out
// must be gone before it is.
class TestHost {
public:
    // The module name comes from the file name: "libvesk_qrv.so" gives "vesk_qrv", whose entry
    // point is PXInitialize_vesk_qrv.
    explicit TestHost(const std::string& modulePath);
    TestHost(const std::string& modulePath, const std::string& moduleName);
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;
    ~TestHost();

    const std::string& moduleName() const { return moduleName_; }
    // Full names of the classes registered in a package, in registration order.
    std::vector<std::string> classNames(const std::string& package) const;
    // The class, defined on first use; HostError when there is none.
    KOBClass& classOf(const std::string& name) const;

    Value construct(const std::string& className, const std::vector<Value>& args = {});
    Value call(const Value& object, const std::string& method, const std::vector<Value>& args = {},
               int outputCount = 1);
    Value callStatic(const std::string& className, const std::string& method,
                     const std::vector<Value>& args = {}, int outputCount = 1);
    Value get(const Value& object, const std::string& property);
    void set(const Value& object, const std::string& property, const Value& value);

    // What the last call left in the output count, and the registration it chose.
    int lastOutputCount() const { return lastOutputCount_; }
    const KOBMethodInfo* lastMethod() const { return lastMethod_; }

private:
    Value invoke(const KOBMethodInfo& method, std::vector<KOBValue>& inputs, int outputCount);

    std::string moduleName_;
    void* handle_ = nullptr;
    KOBClient client_{"kelo testhost"};
    int lastOutputCount_ = 0;
    const KOBMethodInfo* lastMethod_ = nullptr;
};

} // namespace kelo::testhost
