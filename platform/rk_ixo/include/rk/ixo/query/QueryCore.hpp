#pragma once

#include <rk/ixo/Model.hpp>
#include <rk/ixo/meta/MetaClass.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace rk::ixo::query {

struct Constraint {
    meta::Property property;
    int operation = 0; // 0: equality, the only operation there is
    Value value;
};

// Walks the extents (or, with an indexed equality constraint, the index lists) of every concrete
// class a query covers, merging them into model order. Changes to the model while it walks are
// seen as a walk of the lists would: members that join behind its place are met, removed ones not.
class Cursor {
public:
    Cursor() = default;
    Cursor(const Cursor& other);
    Cursor(Cursor&& other) noexcept;
    Cursor& operator=(Cursor other) noexcept;
    ~Cursor();

    // The next result, or a null handle at the end.
    ModelElement next();
    // Up to `capacity` next results, without taking references: they stay valid until the model
    // changes. Fewer than asked for at the end.
    std::size_t nextBatch(ModelElementImpl** out, std::size_t capacity);

private:
    friend class QueryCore;
    struct Head {
        const detail::MemberList* list;
        std::size_t place = 0;        // where the next member is looked for
        std::uint64_t generation = 0; // of the list when place was taken
        std::uint64_t last = 0;       // sequence of the member met last; 0 before the first
    };
    explicit Cursor(const Model& model);
    // The next result, or null at the end.
    ModelElementImpl* advance();
    // The head's next member, its place found again when the list's members moved; null at the end.
    static ModelElementImpl* candidate(Head& head);
    // The head whose next member comes first in model order; heads_.size() when all are done.
    std::size_t earliest();

    Model model_;
    std::vector<Head> heads_;
    std::vector<Constraint> filters_;
    std::size_t skip_ = 0;
    std::size_t remaining_ = 0; // 0: no limit
    bool limited_ = false;
};

// The class-independent part of a query over one model: class, match mode and constraints.
class QueryCore {
public:
    // Match mode 1 covers the class and every class derived from it; 0 the class alone.
    QueryCore(const Model& model, const meta::MetaClass& metaClass, int classMatchMode);

    void addConstraint(const meta::Property& property, int operation, const Value& value);

    // Counts and results cover what a lazy store holds as well as what the model has loaded.
    std::size_t count() const;
    // Results from offset; limit 0 means no limit.
    Cursor open(std::size_t offset = 0, std::size_t limit = 0) const;
    // The first result in model order.
    ModelElement singleResult() const;

    const Model& model() const { return model_; }
    const meta::MetaClass& metaClass() const { return *class_; }

private:
    std::vector<const meta::MetaClass*> classes() const;
    // What a lazy store holds of the query's elements comes in first.
    void load() const;
    // Over the loaded elements only.
    Cursor scan(std::size_t offset, std::size_t limit) const;
    // Index of the constraint answered from an index, if one is.
    std::optional<std::size_t> indexedConstraint() const;

    Model model_;
    const meta::MetaClass* class_;
    int matchMode_;
    std::vector<Constraint> constraints_;
};

} // namespace rk::ixo::query
