// Splits a print request from the web interface into what the engine script
// paginates (the entries and the options) and what only the sheets show (the
// heading texts, the orientation, blank writing rows). Pure functions, any
// thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace corvelane {

// The values every sheet of one request is drawn with.
struct PrintSheetOptions {
    std::string paperTitle;  // the request's "title" text, else empty
    std::string dateLabel;   // the request's "dateLabel" text, else empty
    bool landscape = false;  // "orientation" is "landscape"
    bool blank = false;      // "options" holds "blank": true
};

PrintSheetOptions printSheetOptions(const nlohmann::json& printRequest);

// The engine's request text: {"items": [...], "options": {...}} with keys
// sorted at every level. "items" is the request's list when every element is
// an object (else empty), "options" its object (else empty); their contents
// pass through untouched. Throws nlohmann::json::type_error when a text in
// them is not valid UTF-8, and JSONDecodingError::nestingTooDeep when the
// request nests deeper than kMaxJSONNesting levels, before anything reaches
// the engine.
std::string printEngineRequestJSON(const nlohmann::json& printRequest);

}  // namespace corvelane
