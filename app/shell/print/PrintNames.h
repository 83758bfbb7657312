// The texts the print channels take out of a request for their panels: the
// print job's title and the suggested names of the PDF and markdown save
// panels. Pure functions; any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace corvelane::PrintNames {

// The request's "title" in its text form (a number gives its digits);
// absent, null or empty give the empty text.
std::string jobTitle(const nlohmann::json& request);

// "/" and ":" become "_", then white space and line breaks are trimmed at
// both ends; an empty title gives "Corvelane". ".pdf" is appended, so a title
// of blanks alone gives ".pdf".
std::string suggestedPDFName(const std::string& title);

// The name unchanged when it ends with ".md" (case-sensitive), else with
// ".md" appended; an empty name gives "Corvelane.md".
std::string suggestedMarkdownName(const std::string& fileName);

// Whether the request's options ask for blank writing rows: "blank" true or
// the number 1 (0 and false, any other value or none: no).
bool blankRows(const nlohmann::json& request);

}  // namespace corvelane::PrintNames
