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
    // False once an element joined behind one made after it, as a store hands elements over in the
    // order they are asked for; the list is put back in sequence order before it is walked.
    bool sorted = true;
    // Every element a store holds for this list is in it.
    bool complete = false;
};

// Links elements into lists of the model, walked in ascending sequence order.
class LinkAccess {
public:
    static Link& link(ModelElementImpl& e, std::size_t slot);
    static const Link& link(const ModelElementImpl& e, std::size_t slot);
    static std::uint64_t sequence(const ModelElementImpl& e);
    // In place when that is a few steps from the end, else at the end of a list then unsorted:
    // O(1) whatever the element's sequence.
    static void insert(ListHead& list, ModelElementImpl& e, std::size_t slot);
    static void unlink(ListHead& list, ModelElementImpl& e, std::size_t slot);
    // Puts an unsorted list in sequence order: O(n log n) once after out-of-order appends.
    static void sort(ListHead& list, std::size_t slot);
};

} // namespace rk::ixo::detail
