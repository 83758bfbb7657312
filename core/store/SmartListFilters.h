// The criteria of a smart list and the JSON document they are stored in (the
// `filters_json` column and the "filters_json" member of smart-list outbox
// payloads), with how criteria combine.
//
// A criterion is in force when its field is present, also when it holds
// empty text; only an absent field leaves it out. The document's member names
// are camel case ("dueBefore", "excludeTaskIds"), unlike row and payload keys.
// The writer and the strict reader are pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane {

// `and` and `or` are reserved words in C++, hence the trailing underscore.
enum class SmartListOperator { and_, or_ };

const char* toRawValue(SmartListOperator op);
// Exactly "and" or "or" (case-sensitive); anything else is absent.
std::optional<SmartListOperator> smartListOperatorFromRawValue(std::string_view raw);

struct SmartListFilters {
    std::optional<std::string> status;     // "open" or "completed"
    std::optional<std::string> dueBefore;  // inclusive, compared as text
    std::optional<std::string> dueAfter;   // inclusive, compared as text
    std::optional<std::string> text;       // found in title or description
    std::optional<std::string> priority;   // "none" for a task without one
    std::optional<std::string> tag;
    std::optional<std::string> source;
    std::vector<std::string> excludeTaskIds;

    bool isEmpty() const;
    bool operator==(const SmartListFilters&) const = default;
};

// The document text: "{}" for empty filters, otherwise the present members in
// field order and always "excludeTaskIds", compact, each solidus as "\/".
std::string smartListFiltersJSON(const SmartListFilters& filters);

// Reads a document strictly: a JSON object whose known members are strings
// (or null, for absent) and whose "excludeTaskIds" is an array of strings (or
// null); other members are ignored. Any other text is absent as a whole,
// never read in part.
std::optional<SmartListFilters> readSmartListFilters(std::string_view text);

}  // namespace corvelane
