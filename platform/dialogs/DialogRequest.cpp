/*
 * Translates dialog requests and answers to JSON and back, so that the two processes agree on one
 * set of keys. A request holds "parent" and either "chooser" or "print"; an answer holds "chosen",
 * "printed", "failed" or "cancelled". The readers go through small helpers that turn a missing or
 * mistyped field into an empty value, and refuse the document when its kind or its action cannot
 * be told. A key changed in a writer has to change in its reader too.
 */
#include "platform/dialogs/DialogRequest.h"

namespace corvelane::dialogs {

namespace {

using Json = nlohmann::json;

// These names are what actionNamed reads back, so the two have to stay in step.
const char* actionName(FileChooserRequest::Action action) {
    switch (action) {
    case FileChooserRequest::Action::openFiles:
        return "open";
    case FileChooserRequest::Action::openFolders:
        return "folder";
    case FileChooserRequest::Action::save:
        return "save";
    }
    // Reached by a value outside the enumeration, which is written as a plain open.
    return "open";
}

// An unknown name is absent rather than a default, so that a request is refused instead of showing
// the wrong kind of dialog.
std::optional<FileChooserRequest::Action> actionNamed(const std::string& name) {
    if (name == "open") return FileChooserRequest::Action::openFiles;
    if (name == "folder") return FileChooserRequest::Action::openFolders;
    if (name == "save") return FileChooserRequest::Action::save;
    return std::nullopt;
}

// A missing key and a value that is not a string both give an empty string; the caller cannot tell
// them apart.
std::string text(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool flag(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Elements that are not strings are skipped and the rest keep their order: ["a", 3, "b"] gives "a"
// and "b".
std::vector<std::string> texts(const Json& object, const char* key) {
    std::vector<std::string> values;
    auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return values;
    for (const auto& value : *found) {
        if (value.is_string()) values.push_back(value.get<std::string>());
    }
    return values;
}

}  // namespace

Json requestDocument(const DialogProcessRequest& request) {
    Json document{{"parent", request.parentWindow}};
    if (const auto* chooser = std::get_if<FileChooserRequest>(&request.dialog)) {
        Json filters = Json::array();
        for (const auto& filter : chooser->filters) {
            filters.push_back({{"name", filter.name}, {"patterns", filter.patterns}, {"mime", filter.mimeTypes}});
        }
        document["chooser"] = {{"action", actionName(chooser->action)},
                               {"multiple", chooser->multiple},
                               {"name", chooser->suggestedName},
                               {"filters", filters}};
        // Written when present, so that no title and an empty title stay different for the reader.
        if (chooser->title) document["chooser"]["title"] = *chooser->title;
    } else {
        // The title alone; the PDF has to be handed over separately.
        document["print"] = {{"title", std::get<PrintRequest>(request.dialog).title}};
    }
    return document;
}

// "chooser" is looked at first and wins if both kinds are there. A missing parent gives an empty
// name, but a chooser with an unknown action refuses the whole document.
std::optional<DialogProcessRequest> readRequestDocument(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    DialogProcessRequest request;
    request.parentWindow = text(document, "parent");
    if (auto chooser = document.find("chooser"); chooser != document.end() && chooser->is_object()) {
        FileChooserRequest wanted;
        auto action = actionNamed(text(*chooser, "action"));
        if (!action) return std::nullopt;
        wanted.action = *action;
        wanted.multiple = flag(*chooser, "multiple");
        if (auto title = chooser->find("title"); title != chooser->end() && title->is_string()) {
            wanted.title = title->get<std::string>();
        }
        wanted.suggestedName = text(*chooser, "name");
        if (auto filters = chooser->find("filters"); filters != chooser->end() && filters->is_array()) {
            for (const auto& filter : *filters) {
                if (!filter.is_object()) continue;
                wanted.filters.push_back({text(filter, "name"), texts(filter, "patterns"), texts(filter, "mime")});
            }
        }
        request.dialog = std::move(wanted);
        return request;
    }
    if (auto print = document.find("print"); print != document.end() && print->is_object()) {
        // The PDF is left empty here; runDialogProcessIfAsked fills it from the descriptor.
        request.dialog = PrintRequest{text(*print, "title"), {}};
        return request;
    }
    return std::nullopt;
}

Json chosenPathsDocument(const std::optional<std::vector<std::string>>& paths) {
    if (!paths) return {{"cancelled", true}};
    return {{"chosen", *paths}};
}

Json printOutcomeDocument(const PrintOutcome& outcome) {
    switch (outcome.ending) {
    case PrintOutcome::Ending::printed:
        return {{"printed", true}};
    case PrintOutcome::Ending::failed:
        return {{"failed", outcome.failure}};
    // Shares the return below, which also serves as the fallback after the switch.
    case PrintOutcome::Ending::cancelled:
        break;
    }
    return {{"cancelled", true}};
}

// An empty "chosen" array gives an empty list, which is not the same as absent.
std::optional<std::vector<std::string>> readChosenPaths(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    auto chosen = document.find("chosen");
    if (chosen == document.end() || !chosen->is_array()) return std::nullopt;
    return texts(document, "chosen");
}

std::optional<PrintOutcome> readPrintOutcome(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    if (flag(document, "printed")) return PrintOutcome{PrintOutcome::Ending::printed, ""};
    // The key's presence is enough: a value that is not a string still reads as a failure, with an
    // empty description. By contrast, "printed" and "cancelled" have to be true.
    if (document.contains("failed")) return PrintOutcome{PrintOutcome::Ending::failed, text(document, "failed")};
    if (flag(document, "cancelled")) return PrintOutcome{PrintOutcome::Ending::cancelled, ""};
    return std::nullopt;
}

}  // namespace corvelane::dialogs
