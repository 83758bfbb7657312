// The dialogs that run outside the program's process, as the program asks
// for them and as their answers come back. A dialog of the desktop portal
// gets these through D-Bus; the program's own dialog process (the program
// run again with kDialogProcessOption) reads one request document, JSON, on
// its standard input and writes one answer document on its standard output.
//
// Why outside: POSIX record locks belong to the process and a close() of any
// descriptor of a file drops all of them, so code that merely lists a folder
// (a file chooser reading a file's first bytes for its type, a thumbnailer)
// would silently drop SQLite's locks on the database's files in that folder.
// No such code runs inside the program.
//
// Pure values; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvelane::dialogs {

// The option that makes the program its own dialog process.
inline constexpr const char* kDialogProcessOption = "--internal-dialog-process";
// The descriptor of the dialog process that holds a print request's PDF.
inline constexpr int kPrintDocumentDescriptor = 3;

struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;   // globs such as "*.md"
    std::vector<std::string> mimeTypes;  // such as "application/pdf"
    bool operator==(const FileFilter&) const = default;
};

struct FileChooserRequest {
    enum class Action { openFiles, openFolders, save };
    Action action = Action::openFiles;
    bool multiple = false;
    std::optional<std::string> title;
    // The name a save panel starts with.
    std::string suggestedName;
    // The first is the one in force.
    std::vector<FileFilter> filters;
    bool operator==(const FileChooserRequest&) const = default;
};

// The print panel with its printing: the process shows GTK's print panel for
// the PDF and prints it there, every page scaled down to fit the paper
// (never up) and turned the paper's way. The PDF's bytes travel beside the
// request document (descriptor 3 of the process), not in it.
struct PrintRequest {
    std::string title;
    std::string pdf;
    bool operator==(const PrintRequest&) const = default;
};

struct PrintOutcome {
    enum class Ending { printed, cancelled, failed };
    Ending ending = Ending::cancelled;
    std::string failure;  // the failure's description, when failed
    bool operator==(const PrintOutcome&) const = default;
};

// One request to the dialog process. `parentWindow` names the window the
// dialog belongs to as the portal does ("x11:<hex id>", "wayland:<handle>")
// or is empty.
struct DialogProcessRequest {
    std::string parentWindow;
    std::variant<FileChooserRequest, PrintRequest> dialog;
    bool operator==(const DialogProcessRequest&) const = default;
};

nlohmann::json requestDocument(const DialogProcessRequest& request);
// Absent for a document that is not a request.
std::optional<DialogProcessRequest> readRequestDocument(const nlohmann::json& document);

// Answers: the chosen paths or a cancel (absent); how a print ended.
nlohmann::json chosenPathsDocument(const std::optional<std::vector<std::string>>& paths);
nlohmann::json printOutcomeDocument(const PrintOutcome& outcome);
// Absent for a cancel, and for a document that is no answer at all.
std::optional<std::vector<std::string>> readChosenPaths(const nlohmann::json& document);
// Absent for a document that is no print answer.
std::optional<PrintOutcome> readPrintOutcome(const nlohmann::json& document);

}  // namespace corvelane::dialogs
