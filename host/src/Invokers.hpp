/*
 * Turns a call from the host, given as an array of KOBValue slots, into a call of a native
 * function and writes the result back to the output slots. Small traits split a function type into
 * object, result and argument types, Arguments converts the slots into a tuple, and deliver makes
 * the call and converts what it returns. For members and adapters slot 0 holds the object and the
 * arguments start at slot 1; static methods and constructors have no object, so theirs start at
 * slot 0. The native pointer itself is read from the fields stored with the binding.
 */
#pragma once

#include "Conversions.hpp"

#include <kelo/KOBValue.hpp>
#include <kelo/factory/KeloMethod.hpp>

#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

// The invoker family: one function per binding kind and native signature. Each converts every
// argument first, in declared order, then checks the object, calls, and converts the result.
namespace vesk::hx::invoke {

using kelo::KOBClient;
using kelo::factory::impl::InvokerFields;

// Slots the host did not pass read as absent values.
inline KOBValue slotAt(const KOBValue* inputs, int inputCount, std::size_t index) {
    // With inputCount 2, index 1 reads the second slot and index 2 yields an empty value, so the
    // array is not read past its end. What an absent value means is left to the conversion of that
    // argument.
    return index < static_cast<std::size_t>(inputCount) ? inputs[index] : KOBValue();
}

// Values holds plain objects with reference and const stripped, so the converted arguments live in
// the invoker's frame until the call and the result conversion are done.
template <class... A> struct Arguments {
    using Values = std::tuple<std::remove_cvref_t<A>...>;

    // Braced initialisation keeps the declared order of the conversions.
    static Values convert(const KOBValue* inputs, int inputCount, std::size_t first) {
        return convert(inputs, inputCount, first, std::index_sequence_for<A...>());
    }

private:
    template <std::size_t... I>
    static Values convert([[maybe_unused]] const KOBValue* inputs, [[maybe_unused]] int inputCount,
                          [[maybe_unused]] std::size_t first, std::index_sequence<I...>) {
        // With first = 1 and two arguments, the conversions read slots 1 and 2. Converted is
        // chosen by the declared type A, not by the stripped type kept in the tuple.
        return Values{Converted<A>::in(slotAt(inputs, inputCount, first + I))...};
    }
};

// A "void" member leaves the output count alone; any other sets it to 1 when the host asked for 0.
template <class R, class Call> void deliver(Call&& call, int& outputCount, KOBValue* outputs) {
    if constexpr (std::is_void_v<R>) {
        call();
    } else {
        // decltype(auto) keeps a returned reference as a reference, so no copy is made before the
        // conversion.
        decltype(auto) result = call();
        // This writes outputs[0] even when the host asked for 0 outputs, so the caller has to
        // provide at least one slot for a function that returns something.
        Converted<R>::out(result, outputs[0]);
        if (outputCount == 0)
            outputCount = 1;
    }
}

template <class PMF> struct MemberOf;
template <class R, class C, class... A> struct MemberOf<R (C::*)(A...)> {
    using Self = C;
    using Result = R;
    using Args = Arguments<A...>;
};
// A const member gets a const Self, so the object is unmarshalled as const and need not be
// modifiable.
template <class R, class C, class... A> struct MemberOf<R (C::*)(A...) const> {
    using Self = const C;
    using Result = R;
    using Args = Arguments<A...>;
};

template <class PMF>
void member(const InvokerFields& fields, const KOBClient*, int& outputCount, KOBValue* outputs,
            int inputCount, const KOBValue* inputs) {
    using M = MemberOf<PMF>;
    auto* self = unmarshalSelf<typename M::Self>(slotAt(inputs, inputCount, 0));
    auto args = M::Args::convert(inputs, inputCount, 1);
    // The check comes after the argument conversions, so when both an argument and the object are
    // bad, the argument's error is the one the host sees.
    kelo::factory::impl::validateSelfPointer(self);
    const PMF pmf = fields.member<PMF>();
    deliver<typename M::Result>(
        [&]() -> decltype(auto) {
            // The arguments are passed as lvalues of the tuple: a by-value parameter receives a
            // copy, and a reference parameter refers to an element that outlives the call.
            return std::apply([&](auto&... a) -> decltype(auto) { return (self->*pmf)(a...); }, args);
        },
        outputCount, outputs);
}

template <class Fn> struct FunctionOf;
template <class R, class... A> struct FunctionOf<R(A...)> {
    using Result = R;
    using Args = Arguments<A...>;
};

// A free function that takes the object first.
template <class Fn> struct AdapterOf;
// Only functions whose first parameter is a reference match, and Self keeps its const, so an
// adapter taking const Graph& unmarshals a const object.
template <class R, class Self, class... A> struct AdapterOf<R(Self&, A...)> {
    using Object = Self;
    using Result = R;
    using Args = Arguments<A...>;
};

template <class Fn>
void adapter(const InvokerFields& fields, const KOBClient*, int& outputCount, KOBValue* outputs,
             int inputCount, const KOBValue* inputs) {
    using M = AdapterOf<Fn>;
    auto* self = unmarshalSelf<typename M::Object>(slotAt(inputs, inputCount, 0));
    auto args = M::Args::convert(inputs, inputCount, 1);
    kelo::factory::impl::validateSelfPointer(self, fields);
    Fn* fn = fields.function<Fn>();
    deliver<typename M::Result>(
        [&]() -> decltype(auto) {
            return std::apply([&](auto&... a) -> decltype(auto) { return fn(*self, a...); }, args);
        },
        outputCount, outputs);
}

template <class Fn>
void staticMethod(const InvokerFields& fields, const KOBClient*, int& outputCount, KOBValue* outputs,
                  int inputCount, const KOBValue* inputs) {
    using M = FunctionOf<Fn>;
    auto args = M::Args::convert(inputs, inputCount, 0);
    // std::get<0> does not compile on an empty tuple, so the check exists only for functions with
    // at least one argument.
    if constexpr (std::tuple_size_v < decltype(args) >> 0)
        kelo::factory::impl::validateSelfPointer(&std::get<0>(args), fields);
    Fn* fn = fields.function<Fn>();
    deliver<typename M::Result>([&]() -> decltype(auto) { return std::apply(fn, args); }, outputCount,
                                outputs);
}

// Binds a new native object to the host object under construction; the host keeps a reference.
template <class Fn>
void constructor(const InvokerFields& fields, const KOBClient*, int& outputCount, KOBValue* outputs,
                 int inputCount, const KOBValue* inputs) {
    using M = FunctionOf<Fn>;
    using T = typename M::Result::element_type;
    // Fn has to return a smart pointer, because T is taken from its element_type. The arguments
    // are converted before the creator runs, so a failing conversion leaves no native object
    // behind.
    auto args = M::Args::convert(inputs, inputCount, 0);
    Fn* creator = fields.function<Fn>();
    std::shared_ptr<T> object = std::apply(creator, args);
    kelo::factory::basic::BindingRegistry::announceForConstructor(object.get(), classIdOf(object.get()),
                                                                  outputs[0].getArray(), true);
    // The local shared_ptr goes away on return, so the host's hold on the object has to be taken
    // here, while it is still alive.
    acquireForHost(object);
    if (outputCount == 0)
        outputCount = 1;
}

} // namespace vesk::hx::invoke
