#pragma once

#include "ClassCatalog.hpp"

#include <rk/ixo/Model.hpp>

#include <corvel/core/except/Exception.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rk::ixo::io::detail {

class DocumentText;

// Builds the content of a document into the target model, whichever format it came in. Elements
// are made as they are read, with their saved element uuids and plain properties; references are
// set once every element exists, and reference lists after them, so that orders that follow from
// references (an item's relationship collections) end as saved.
//
// Positions are byte offsets into the file's text (npos where a format has none); messages turn
// them into lines and add the element being read.
class ModelLoader {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    ModelLoader(const Model& target, const std::u16string& path, const DocumentText& text);

    std::string where(std::size_t offset) const;
    std::string whereInText(std::size_t offset) const;

    template <class Msg, class... A> [[noreturn]] void fail(std::size_t offset, A&&... a) const {
        corvel::core::except::throwMessage(Msg(path_, where(offset), std::forward<A>(a)...));
    }

    // For errors of the text as a whole, which belong to no element: where by line alone.
    template <class Msg, class... A> [[noreturn]] void failInText(std::size_t offset, A&&... a) const {
        corvel::core::except::throwMessage(Msg(path_, whereInText(offset), std::forward<A>(a)...));
    }

    // --- the header ----------------------------------------------------------------------------
    void checkFormat(std::string_view name, std::size_t offset) const;
    void checkFormatVersion(std::string_view version, std::size_t offset) const;
    void checkPackage(std::string_view name, std::string_view version, std::size_t offset);
    Uuid uuid(std::string_view text, std::size_t offset) const;

    // --- elements, in document order ------------------------------------------------------------
    void beginElement(std::size_t offset);
    void setClass(std::string_view name, std::size_t offset);
    bool hasClass() const { return class_ != nullptr; }
    void setUuid(std::string_view text, std::size_t offset);
    // The property of the element's class with that name, once per element.
    const PersistedProperty& property(std::string_view name, std::size_t offset);
    void checkType(const PersistedProperty& property, std::string_view typeName, std::size_t offset) const;
    void setPlain(const PersistedProperty& property, Value value);
    // An empty text is a null reference.
    void setReference(const PersistedProperty& property, std::string_view uuidText, std::size_t offset);
    void setReferenceList(const PersistedProperty& property, const std::vector<Uuid>& uuids,
                          std::size_t offset);
    void endElement(std::size_t offset);

    // Sets the references, then the reference lists.
    void finish();

private:
    // A reference or reference list to set once every element exists; its uuids are
    // uuids_[first, first + count).
    struct Deferred {
        ModelElement element;
        const PersistedProperty* property;
        std::size_t number;
        std::size_t offset;
        std::size_t first;
        std::size_t count;
    };

    void defer(std::vector<Deferred>& into, const PersistedProperty& property, std::size_t offset,
               std::size_t first);
    void resolve(const std::vector<Deferred>& deferred);
    void keep(std::vector<Deferred>& deferred, std::size_t first, const ModelElement& made);

    Model target_;
    std::u16string path_;
    const DocumentText& text_;
    ClassCatalog catalog_;
    const meta::Package* package_ = nullptr;

    // The element being read.
    std::size_t number_ = 0;
    const PersistedClass* class_ = nullptr;
    Uuid uuid_{};
    bool hasUuid_ = false;
    std::size_t hint_ = 0;
    std::vector<char> seen_;
    std::vector<std::pair<const PersistedProperty*, Value>> plain_;
    std::size_t firstReference_ = 0;
    std::size_t firstList_ = 0;

    // Whether the target's store may hold elements that are not loaded: then it is asked about
    // uuids too.
    bool lazy_;
    std::vector<Deferred> references_;
    std::vector<Deferred> lists_;
    std::vector<Uuid> uuids_;
};

} // namespace rk::ixo::io::detail
