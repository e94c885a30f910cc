// A native caller of the installed library.
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <iostream>

int main() {
    auto graph = std::shared_ptr<vesk::qrv::Graph>(new vesk::qrv::Graph(u"", false));
    const std::u16string text = vesk::qrv::uuidToUString(rk::ixo::Uuid{});
    if (graph->getFullyQualifiedKeloTypeName() != "vesk.Graph" || text.size() != 36)
        return 1;
    std::cout << "consumer: graph made, nil uuid text has " << text.size() << " characters\n";
    return 0;
}
