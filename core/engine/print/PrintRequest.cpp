#include "core/engine/print/PrintRequest.h"

#include "core/base/JSONNesting.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace corvelane {
namespace {

const nlohmann::json* member(const nlohmann::json& request, const char* key) {
    if (!request.is_object()) return nullptr;
    auto it = request.find(key);
    return it == request.end() ? nullptr : &*it;
}

std::string textMember(const nlohmann::json& request, const char* key) {
    const nlohmann::json* v = member(request, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

PrintSheetOptions printSheetOptions(const nlohmann::json& printRequest) {
    PrintSheetOptions options;
    options.paperTitle = textMember(printRequest, "title");
    options.dateLabel = textMember(printRequest, "dateLabel");
    options.landscape = textMember(printRequest, "orientation") == "landscape";
    if (const nlohmann::json* opts = member(printRequest, "options"); opts && opts->is_object()) {
        auto blank = opts->find("blank");
        options.blank = blank != opts->end() && blank->is_boolean() && blank->get<bool>();
    }
    return options;
}

std::string printEngineRequestJSON(const nlohmann::json& printRequest) {
    // nlohmann::json keeps object keys in a std::map, so every level comes out
    // sorted by the bytes of its keys.
    // Copying and writing the request recurse: a hostile depth is refused
    // before either, with the path of the first container too deep.
    requireBoundedNesting(printRequest);
    nlohmann::json request = nlohmann::json::object();
    request["items"] = nlohmann::json::array();
    request["options"] = nlohmann::json::object();
    if (const nlohmann::json* items = member(printRequest, "items");
        items && items->is_array() &&
        std::all_of(items->begin(), items->end(), [](const nlohmann::json& v) { return v.is_object(); }))
        request["items"] = *items;
    if (const nlohmann::json* options = member(printRequest, "options"); options && options->is_object())
        request["options"] = *options;
    return request.dump();
}

}  // namespace corvelane
