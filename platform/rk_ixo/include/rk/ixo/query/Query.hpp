#pragma once

#include <rk/ixo/query/QueryCore.hpp>
#include <rk/ixo/query/ReflectiveQuery.hpp>

#include <vector>

namespace rk::ixo::query {

// A typed query over the elements of class T (and, in class match mode 1, its subclasses) of one
// model. Results come in the model's order.
template <class T> class Query {
public:
    explicit Query(const Model& model, int classMatchMode = 1)
        : core_(model, T::metaClass(), classMatchMode) {}

    Query& constrain(const meta::Property& descriptor, int operation, const Value& value) {
        core_.addConstraint(descriptor, operation, value);
        return *this;
    }

    std::size_t count() const { return core_.count(); }

    T singleResult() const { return cast(core_.singleResult()); }

    // Iterates results from offset (limit 0: no limit); next() gives a null handle at the end.
    class Results {
    public:
        T next() { return cast(cursor_.next()); }
        // Appends the remaining results to `out`, a vector of T or of a base handle of T.
        template <class H> void appendTo(std::vector<H>& out) {
            constexpr std::size_t kBatch = 64;
            ModelElementImpl* batch[kBatch];
            for (std::size_t n; (n = cursor_.nextBatch(batch, kBatch)) != 0;)
                for (std::size_t i = 0; i < n; ++i)
                    out.emplace_back(static_cast<typename T::Impl*>(batch[i]));
        }

    private:
        friend class Query;
        explicit Results(Cursor c) : cursor_(std::move(c)) {}
        Cursor cursor_;
    };

    Results results(std::size_t offset = 0, std::size_t limit = 0) const {
        return Results(core_.open(offset, limit));
    }

    std::vector<T> toVector() const {
        std::vector<T> out;
        results().appendTo(out);
        return out;
    }

    ReflectiveQuery createReflectiveQuery(int queryMode) const { return ReflectiveQuery(core_, queryMode); }

    const QueryCore& core() const { return core_; }

private:
    static T cast(const ModelElement& e) { return T(static_cast<typename T::Impl*>(e.get())); }
    QueryCore core_;
};

} // namespace rk::ixo::query
