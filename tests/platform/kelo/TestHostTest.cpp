/*
 * Loads a small module through TestHost and uses it as a script would: it lists classes,
 * constructs objects, calls methods and reads or writes properties. The Values that come back are
 * checked for content, class and object identity, and failures for their error identifier. The
 * fixture makes a new host for each test, and the values local to a test body die before that host
 * does. Some tests also look behind the host, at the held references, the registry size and the
 * module's own count of live natives.
 */
#include <kelo/HostError.hpp>
#include <kelo/KOBClassInfo.hpp>
#include <kelo/KOBPackage.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/References.hpp>
#include <kelo/testhost/TestHost.hpp>

#include <vesk/ArtifactModel.hpp>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>

namespace {

using namespace kelo::testhost;
using kelo::HostError;
using Texts = std::vector<std::u16string>;

std::string hostErrorId(const std::function<void()>& f) {
    try {
        f();
    } catch (const HostError& e) {
        return e.identifier();
    }
    return "";
}

// The fake module's count of its native counters.
int liveCounters() {
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so the count comes from
    // the instance the host uses. Call this while a TestHost is alive.
    void* handle = dlopen(KELO_FAKE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    auto* count = reinterpret_cast<int (*)()>(dlsym(handle, "kelo_fakemod_liveCounters"));
    const int n = count();
    // Finding a loaded library still adds to its reference count, and this takes that back;
    // otherwise the module would stay loaded after its host.
    dlclose(handle);
    return n;
}

class FakeModule : public ::testing::Test {
protected:
    TestHost host{KELO_FAKE_MODULE};
};

TEST_F(FakeModule, EntryPointRegistersItsRecordsInOrderWithoutDefiningThem) {
    EXPECT_EQ(host.moduleName(), "kelo_fakemod");
    EXPECT_EQ(host.classNames("kfake"), (std::vector<std::string>{"kfake.Counter"}));
    // The class of the subpackage is listed under its own package and not under kfake.
    EXPECT_EQ(host.classNames("kfake.sub"), (std::vector<std::string>{"kfake.sub.Tag"}));
    const kelo::KOBClass* counter = kelo::KOBClass::getClass(kelo::internal::makeInterned("kfake.Counter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_STREQ(counter->getRecord()->getDescription(), "Counts.");
    EXPECT_TRUE(counter->isDefined()) << "looking a class up is a use";
}

TEST_F(FakeModule, ConstructorOverloadFitsTheArguments) {
    const Value zero = host.construct("kfake.Counter");
    const Value seven = host.construct("kfake.Counter", {number(7)});
    // The count belongs to the latest call, here the construction of seven.
    EXPECT_EQ(host.lastOutputCount(), 1);
    EXPECT_EQ(host.call(zero, "value").number(), 0);
    EXPECT_EQ(host.call(seven, "value").number(), 7);
    EXPECT_EQ(seven.className(), "kfake.Counter");
    // Text fits neither the constructor without arguments nor the one that takes an int32 scalar.
    EXPECT_EQ(hostErrorId([&] { host.construct("kfake.Counter", {text("seven")}); }),
              "kelo:noMatchingSignature");
}

TEST_F(FakeModule, OutputCountIsSetForResultsOnly) {
    const Value c = host.construct("kfake.Counter");
    host.call(c, "increment", {}, 0);
    // The invoker of increment leaves the count at the 0 that was asked for.
    EXPECT_EQ(host.lastOutputCount(), 0);
    const Value v = host.call(c, "value", {}, 0);
    // Even with 0 outputs asked for, a method with a result raises the count to 1, and the value
    // can be read. It is 1 because increment ran once from 0.
    EXPECT_EQ(host.lastOutputCount(), 1);
    EXPECT_EQ(v.number(), 1);
    EXPECT_EQ(v.className(), "uint64");
}

TEST_F(FakeModule, ReturnedObjectIsTheSameHostObjectWithOneMoreReference) {
    const Value c = host.construct("kfake.Counter");
    // A raw pointer that owns nothing; c keeps the native alive through the test.
    const auto* native = c.object()->getShareable(c.object()->getClassId());
    EXPECT_EQ(kelo::factory::full::heldReferences(native), 1u);
    const Value again = host.call(c, "self");
    const Value third = host.call(again, "self");
    EXPECT_TRUE(again.sameObjectAs(c));
    EXPECT_TRUE(third.sameObjectAs(c));
    // Construction took one reference and each call of self adds one more, so 1 + 2 = 3, although
    // all three values share one host object.
    EXPECT_EQ(kelo::factory::full::heldReferences(native), 3u);
}

TEST_F(FakeModule, DroppingTheLastValueDestroysTheNative) {
    const int before = liveCounters();
    const std::size_t bindings = kelo::factory::basic::BindingRegistry::size();
    {
        Value c = host.construct("kfake.Counter");
        // Copying a Value makes no second native: both refer to the same host object.
        Value copy = c;
        const Value returned = host.call(c, "self");
        EXPECT_EQ(liveCounters(), before + 1);
        c.reset();
        copy.reset();
        // Two of the three holds are gone. The last one, returned, ends with the block and takes
        // the native and its binding along.
        EXPECT_EQ(liveCounters(), before + 1) << "a returned value still holds it";
    }
    EXPECT_EQ(liveCounters(), before);
    EXPECT_EQ(kelo::factory::basic::BindingRegistry::size(), bindings);
}

TEST_F(FakeModule, EmptyObjectReachesTheSelfCheck) {
    // The empty array still has a class, so the method is found and its invoker raises the error
    // on the null self. A plain number has no class to search for methods.
    EXPECT_EQ(hostErrorId([&] { host.call(emptyOf("kfake.Counter"), "increment"); }), "kelo:invalidObject");
    EXPECT_EQ(hostErrorId([&] { host.call(number(1), "increment"); }), "kelo:notAnObject");
    const Value c = host.construct("kfake.Counter");
    EXPECT_EQ(hostErrorId([&] { host.call(c, "noSuchMethod"); }), "kelo:noMatchingSignature");
}

TEST_F(FakeModule, AdapterTakesTheObjectFirstAndStaticMethodsTakeNone) {
    const Value a = host.construct("kfake.Counter", {number(2)});
    const Value b = host.callStatic("kfake.Counter", "make", {number(3)});
    // Registered with the word 0, make reads back as 0x8, while addTo below keeps the 0x1000 it
    // was given.
    EXPECT_EQ(host.lastMethod()->getAttributeWord(), 0x8u);
    // The object a arrives as the first argument and b as the second. The adapter adds the first
    // to the second, so b goes from 3 to 5 and a stays at 2.
    host.call(a, "addTo", {b}, 0);
    EXPECT_EQ(host.lastMethod()->getAttributeWord(), 0x1000u);
    EXPECT_EQ(host.call(b, "value").number(), 5);
    EXPECT_EQ(hostErrorId([&] { host.call(emptyOf("kfake.Counter"), "addTo", {b}); }), "kelo:invalidObject");
}

TEST_F(FakeModule, NativeExceptionsReachTheCallerUnchanged) {
    const Value c = host.construct("kfake.Counter");
    try {
        host.call(c, "fail", {text("boom")});
        FAIL() << "no exception";
    } catch (const HostError&) {
        FAIL() << "a native error must not turn into a host error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
}

// One input for setLabels. With a null error the conversion must succeed and give expected;
// otherwise only the error identifier is compared.
struct TextListCase {
    const char* name;
    // A function rather than a Value, so that the array is made inside the running test and not
    // while the parameter table is built.
    std::function<Value()> make;
    Texts expected;
    const char* error;
};

class TextLists : public FakeModule, public ::testing::WithParamInterface<TextListCase> {};

TEST_P(TextLists, ConvertOrRaiseTheHostError) {
    const TextListCase& c = GetParam();
    const Value counter = host.construct("kfake.Counter");
    if (c.error != nullptr) {
        // The value is made inside the lambda, so an error raised while making it would be
        // compared too.
        EXPECT_EQ(hostErrorId([&] { host.call(counter, "setLabels", {c.make()}); }), c.error);
        return;
    }
    host.call(counter, "setLabels", {c.make()});
    const Value labels = host.call(counter, "labels");
    EXPECT_EQ(labels.texts(), c.expected);
    // Labels come back as a column of cells whatever shape went in: three texts give 3x1, and the
    // empty list gives 0x1.
    EXPECT_EQ(labels.rows(), c.expected.size());
    EXPECT_EQ(labels.cols(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TextLists,
    ::testing::Values(TextListCase{"stringArray",
                                   [] {
                                       // One accented letter shows that text beyond ASCII survives
                                       // both directions.
                                       return stringArray({u"a", u"\u00e9"});
                                   },
                                   {u"a", u"\u00e9"},
                                   nullptr},
                      TextListCase{"cellOfTexts",
                                   [] {
                                       // The empty text in the middle must keep its place and not
                                       // be dropped.
                                       return cellOfTexts({u"x", u"", u"z"});
                                   },
                                   {u"x", u"", u"z"},
                                   nullptr},
                      TextListCase{"emptyCell", [] { return cellOfTexts({}); }, {}, nullptr},
                      TextListCase{"number", [] { return number(3); }, {}, "kelo:factory:mustBeCellArray"},
                      TextListCase{
                          "charArray", [] { return text("abc"); }, {}, "kelo:factory:mustBeCellArray"},
                      TextListCase{"cellWithNumber",
                                   [] {
                                       // The first cell is valid, so this shows that one bad cell
                                       // refuses the whole list.
                                       return cellOf({text("a"), number(1)});
                                   },
                                   {},
                                   "kelo:factory:mustBeString"},
                      TextListCase{"cellWithMissingCell",
                                   [] { return Value(evCreateCellMatrix(1, 1)); },
                                   {},
                                   "kelo:factory:mustBeString"}),
    [](const auto& p) { return p.param.name; });

TEST_F(FakeModule, BadCellIsNamedByItsZeroBasedIndex) {
    const Value counter = host.construct("kfake.Counter");
    try {
        host.call(counter, "setLabels", {cellOf({text("a"), number(1)})});
        FAIL() << "no error";
    } catch (const HostError& e) {
        // The number sits in the second cell, which is index 1 when counting from zero.
        EXPECT_NE(std::string(e.what()).find("Cell 1"), std::string::npos) << e.what();
    }
}

TEST_F(FakeModule, PropertiesReadAndWriteThroughTheirTypes) {
    const Value c = host.construct("kfake.Counter", {number(4)});
    host.set(c, "Label", text(u"na\u00efve"));
    EXPECT_EQ(host.get(c, "Label").text(), u"na\u00efve");
    // Total is computed by the native as ten times its value, so 4 gives 40.
    EXPECT_EQ(host.get(c, "Total").number(), 40);

    host.set(c, "Kind", enumValue("vesk.RelationshipType", 3));
    const Value kind = host.get(c, "Kind");
    EXPECT_EQ(kind.className(), "vesk.RelationshipType");
    EXPECT_EQ(kind.enumCode(), 3);
    // A value of another class reaches the setter as code 0, without an error.
    for (const Value& other : {number(2), empty(), enumValue("vesk.ResolutionType", 1)}) {
        // Set to 4 before each try, so that a 0 read afterwards can only come from the value that
        // did not fit and not from an earlier pass.
        host.set(c, "Kind", enumValue("vesk.RelationshipType", 4));
        host.set(c, "Kind", other);
        EXPECT_EQ(host.get(c, "Kind").enumCode(), 0) << other.className();
    }
}

TEST_F(FakeModule, ReadOnlyAndMissingPropertiesAreRefused) {
    const Value c = host.construct("kfake.Counter");
    // Total is registered with a getter alone, so writing is refused whatever the value is.
    EXPECT_EQ(hostErrorId([&] { host.set(c, "Total", number(1)); }), "kelo:setAccessDenied");
    EXPECT_EQ(hostErrorId([&] { host.get(c, "Nothing"); }), "kelo:noProperty");
    EXPECT_EQ(hostErrorId([&] { host.set(c, "Label", number(1)); }), "kelo:badPropertyValue");
    EXPECT_EQ(hostErrorId([&] { host.get(emptyOf("kfake.Counter"), "Label"); }), "kelo:invalidObject");
}

TEST_F(FakeModule, ElementsComeBackUnderTheirOwnClassAndOthersArriveNull) {
    const rk::ixo::Model model = rk::ixo::Model::create();
    const vesk::Artifact artifact = vesk::Artifact::Builder(model).create();
    const vesk::Relationship relationship = vesk::Relationship::Builder(model).create();

    const Value in = element(artifact);
    const Value out = host.callStatic("kfake.Counter", "echo", {in});
    // The module's function is declared to return an item, but the result is announced under the
    // class of the element itself.
    EXPECT_EQ(out.className(), "vesk.Artifact");
    // The value in still holds the host object bound to this element, so announcing the element
    // again finds that object.
    EXPECT_TRUE(out.sameObjectAs(in));
    EXPECT_EQ(out.modelElement(), rk::ixo::ModelElement(artifact));

    // A relationship is no item: the lookup under the item class finds nothing.
    const Value none = host.callStatic("kfake.Counter", "echo", {element(relationship)});
    // The native gets a null item and returns it. A null has no class of its own, so the empty
    // result carries the declared one, vesk.Item.
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.className(), "vesk.Item");
    EXPECT_TRUE(host.callStatic("kfake.Counter", "echo", {empty()}).isEmpty());
}

TEST_F(FakeModule, HiddenConstructorAndMixinSuperclass) {
    const Value tag = host.construct("kfake.sub.Tag", {text("t")});
    // The constructor was registered with attribute word 2, and hiding it does not stop it from
    // being called.
    EXPECT_TRUE(host.lastMethod()->isHidden());
    EXPECT_EQ(host.call(tag, "text").text(), u"t");
    EXPECT_TRUE(host.classOf("kfake.sub.Tag")
                    .isSameOrDerivedFrom(kelo::internal::makeInterned(kelo::kHeterogeneousMixinName)));
    // An array of two classes dispatches on its first object.
    const Value both = objects({tag, host.construct("kfake.Counter")});
    // No single class covers both objects, so the array takes the mixin's name. Tag comes first,
    // which is why its method text is found.
    EXPECT_EQ(both.className(), kelo::kHeterogeneousMixinName);
    EXPECT_EQ(host.call(both, "text").text(), u"t");
}

TEST(TestHostLoading, MissingModuleOrEntryPointIsAHostError) {
    EXPECT_EQ(hostErrorId([] { TestHost host("/nonexistent/libnothing.so"); }), "kelo:testhost:loadFailed");
    // The library itself loads here; what fails is the search for an entry point built from the
    // other module name.
    EXPECT_EQ(hostErrorId([] { TestHost host(KELO_FAKE_MODULE, "other"); }), "kelo:testhost:noEntryPoint");
}

TEST(TestHostLoading, ASecondHostStartsFromFreshRegistrations) {
    { TestHost first(KELO_FAKE_MODULE); }
    TestHost second(KELO_FAKE_MODULE);
    // The second host starts after the first is gone, and the class is listed once, so no
    // registration was left over.
    EXPECT_EQ(second.classNames("kfake"), (std::vector<std::string>{"kfake.Counter"}));
}

} // namespace
