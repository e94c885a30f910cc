// A native caller of the installed library.
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <corvel/core/except/IMsgIDException.hpp>

#include <exception>
#include <iostream>

int main() {
    auto graph = std::shared_ptr<vesk::qrv::Graph>(new vesk::qrv::Graph(u"", false));
    const std::u16string text = vesk::qrv::uuidToUString(rk::ixo::Uuid{});
    if (graph->getFullyQualifiedKeloTypeName() != "vesk.Graph" || text.size() != 36)
        return 1;
    std::cout << "consumer: graph made, nil uuid text has " << text.size() << " characters\n";
    // A refusal reaches the caller as the platform's message exception and as a std::exception,
    // across the library's boundary.
    try {
        graph->addRelationship(vesk::Item(), vesk::RelationshipType::CONTAINS, vesk::Item(), false);
        return 1;
    } catch (const corvel::core::except::IMsgIDException& e) {
        if (e.get_error_id() != "vesk:qrvmsg:InvalidElement" ||
            dynamic_cast<const std::exception*>(&e) == nullptr)
            return 1;
        std::cout << "consumer: refusal caught as " << e.get_error_id() << "\n";
    }
    return 0;
}
