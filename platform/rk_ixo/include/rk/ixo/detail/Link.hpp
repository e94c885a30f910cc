#pragma once

#include <cstddef>
#include <cstdint>

namespace rk::ixo {
class ModelElementImpl;
}

namespace rk::ixo::detail {

// One membership of an element in an intrusive, creation-ordered list of the model.
struct Link {
    ModelElementImpl* prev = nullptr;
    ModelElementImpl* next = nullptr;
};

struct ListHead {
    ModelElementImpl* head = nullptr;
    ModelElementImpl* tail = nullptr;
    std::size_t count = 0;
};

// Links elements into lists kept in ascending sequence order; appending the newest is O(1).
class LinkAccess {
public:
    static Link& link(ModelElementImpl& e, std::size_t slot);
    static const Link& link(const ModelElementImpl& e, std::size_t slot);
    static std::uint64_t sequence(const ModelElementImpl& e);
    static void insert(ListHead& list, ModelElementImpl& e, std::size_t slot);
    static void unlink(ListHead& list, ModelElementImpl& e, std::size_t slot);
};

} // namespace rk::ixo::detail
