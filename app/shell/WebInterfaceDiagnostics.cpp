#include "app/shell/WebInterfaceDiagnostics.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedJSON.h"

#include <nlohmann/json.hpp>

namespace corvelane::WebInterfaceDiagnostics {

std::string record(const std::string& at, const std::optional<std::string>& pageJSON) {
    nlohmann::ordered_json out;
    out["at"] = at;
    out["data"] = nullptr;
    if (pageJSON) {
        // The page's document is written back whole, so one nested beyond
        // the bound is left out rather than written by a recursing writer.
        auto data = readBoundedOrderedJSON(*pageJSON);
        if (data.ok()) out["data"] = std::move(data.value);
    }
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool write(const std::filesystem::path& file, const std::string& at, const std::optional<std::string>& pageJSON) {
    try {
        AtomicFile::replace(file, record(at, pageJSON));
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

}  // namespace corvelane::WebInterfaceDiagnostics
