#pragma once

#include <rk/ixo/query/QueryCore.hpp>

#include <array>

namespace rk::ixo::query {

// The untyped form of a query: generic element handles, counted or iterated.
class ReflectiveQuery {
public:
    // Mode 1 runs the query as built, over the one model; the framework has no other mode.
    ReflectiveQuery(QueryCore core, int queryMode) : core_(std::move(core)), mode_(queryMode) {}

    // Two options (0 and 1) exist; 0 is their only supported value.
    void setOption(int option, int value);

    class ResultSet {
    public:
        // Counted on demand, so that iterating costs no extra pass.
        std::size_t count() const { return core_->count(); }
        ModelElement next() { return cursor_.next(); }

    private:
        friend class ReflectiveQuery;
        ResultSet(Cursor c, const QueryCore* core) : cursor_(std::move(c)), core_(core) {}
        Cursor cursor_;
        const QueryCore* core_;
    };

    // Runs over the model the query was built on, which must be `model`.
    ResultSet execute(const Model& model, std::size_t offset = 0, std::size_t limit = 0) const;
    std::size_t count(const Model& model) const;

private:
    void check(const Model& model) const;
    QueryCore core_;
    int mode_;
    std::array<int, 2> options_{};
};

} // namespace rk::ixo::query
