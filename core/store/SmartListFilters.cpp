/*
 * Turns smart-list criteria into their JSON text and back. One table of member pointers drives the
 * emptiness test, the writer and the reader, so a text criterion missing from it would be neither
 * stored, read nor counted as present. The excluded task ids are a list and are handled beside the
 * table in those three places.
 */
#include "core/store/SmartListFilters.h"

#include "core/base/CanonicalJSON.h"
#include "platform/BoundedJSON.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace corvelane {

namespace {

struct TextMember {
    const char* name;
    std::optional<std::string> SmartListFilters::*field;
};

// Document order of the text members.
const TextMember kTextMembers[] = {
    {"status", &SmartListFilters::status},     {"dueBefore", &SmartListFilters::dueBefore},
    {"dueAfter", &SmartListFilters::dueAfter}, {"text", &SmartListFilters::text},
    {"priority", &SmartListFilters::priority}, {"tag", &SmartListFilters::tag},
    {"source", &SmartListFilters::source},
};

}  // namespace

const char* toRawValue(SmartListOperator op) { return op == SmartListOperator::or_ ? "or" : "and"; }

std::optional<SmartListOperator> smartListOperatorFromRawValue(std::string_view raw) {
    if (raw == "and") return SmartListOperator::and_;
    if (raw == "or") return SmartListOperator::or_;
    return std::nullopt;
}

// Tests presence, not content: a `tag` holding "" already makes the filters non-empty.
bool SmartListFilters::isEmpty() const {
    for (const auto& member : kTextMembers) {
        if (this->*member.field) return false;
    }
    return excludeTaskIds.empty();
}

std::string smartListFiltersJSON(const SmartListFilters& filters) {
    // Empty filters leave out the list member too, while a lone status "open" gives
    // {"status":"open","excludeTaskIds":[]}.
    if (filters.isEmpty()) return "{}";
    try {
        // The ordered type keeps members in insertion order; the plain one would sort them by
        // name.
        nlohmann::ordered_json document = nlohmann::ordered_json::object();
        for (const auto& member : kTextMembers) {
            if (const auto& value = filters.*member.field) document[member.name] = *value;
        }
        document["excludeTaskIds"] = filters.excludeTaskIds;
        return canonicalJSON(document);
    } catch (const std::exception&) {
        // A failure is not reported: the caller gets the text that also stands for empty filters.
        return "{}";
    }
}

std::optional<SmartListFilters> readSmartListFilters(std::string_view text) {
    auto read = readBoundedJSON(text);
    if (!read.ok() || !read.value.is_object()) return std::nullopt;
    const nlohmann::json& document = read.value;

    SmartListFilters filters;
    for (const auto& member : kTextMembers) {
        auto found = document.find(member.name);
        // {"tag":null} leaves the tag absent, while {"tag":""} puts empty text in force.
        if (found == document.end() || found->is_null()) continue;
        if (!found->is_string()) return std::nullopt;
        filters.*member.field = found->get<std::string>();
    }
    auto excluded = document.find("excludeTaskIds");
    if (excluded != document.end() && !excluded->is_null()) {
        if (!excluded->is_array()) return std::nullopt;
        for (const auto& element : *excluded) {
            if (!element.is_string()) return std::nullopt;
            filters.excludeTaskIds.push_back(element.get<std::string>());
        }
    }
    return filters;
}

}  // namespace corvelane
