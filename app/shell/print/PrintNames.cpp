/*
 * Reads the title and the blank-rows option out of a request and builds file names for the save
 * panels, with a default where a value is missing or has the wrong shape.
 */
#include "app/shell/print/PrintNames.h"

#include "app/bridge/PayloadReaders.h"
#include "core/base/Text.h"

#include <nlohmann/json.hpp>

namespace corvelane::PrintNames {

std::string jobTitle(const nlohmann::json& request) {
    if (!request.is_object()) return {};
    return BridgePayload::optionalString(request, "title").value_or(std::string());
}

std::string suggestedPDFName(const std::string& title) {
    if (title.empty()) return "Corvelane.pdf";
    std::string name = title;
    // Going byte by byte leaves UTF-8 text whole, as neither character occurs inside a multi-byte
    // sequence. "a/b: c" becomes "a_b_ c.pdf".
    for (char& c : name)
        if (c == '/' || c == ':') c = '_';
    return trimmed(name) + ".pdf";
}

std::string suggestedMarkdownName(const std::string& fileName) {
    if (fileName.empty()) return "Corvelane.md";
    if (fileName.ends_with(".md")) return fileName;
    return fileName + ".md";
}

bool blankRows(const nlohmann::json& request) {
    if (!request.is_object()) return false;
    auto options = request.find("options");
    if (options == request.end() || !options->is_object()) return false;
    auto blank = options->find("blank");
    if (blank == options->end()) return false;
    // JSON keeps booleans and numbers apart, hence two tests. 1 and 1.0 both count, 2 does not.
    if (blank->is_boolean()) return blank->get<bool>();
    if (blank->is_number()) return blank->get<double>() == 1;
    return false;
}

}  // namespace corvelane::PrintNames
