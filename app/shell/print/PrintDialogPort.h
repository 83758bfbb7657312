// The windows the print channels open: alerts, the save panels and the print
// panel. The program's implementation (GtkPrintDialogs) uses GTK; tests use
// a fake that records what was asked. Panels answer later, through their
// callback, on the main context; none of these calls waits for the user.
// Main context only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

typedef struct _PopplerDocument PopplerDocument;

namespace corvelane {

enum class SaveFileKind { pdf, markdown };

class PrintDialogPort {
public:
    virtual ~PrintDialogPort() = default;

    // An alert with the default single button.
    virtual void showAlert(const std::string& title, const std::string& text) = 0;

    // A save panel that offers only `kind`'s files, starting with the name.
    // `chosen` gets the confirmed path, or nothing when the user cancels.
    virtual void chooseSaveLocation(SaveFileKind kind, const std::string& suggestedName,
                                    std::function<void(std::optional<std::filesystem::path>)> chosen) = 0;

    // Shows the print panel for every page of the document (read from the
    // bytes `pdf`; the call keeps what it needs of either), pages larger
    // than the paper scaled down to fit, turned to the paper's orientation;
    // the job is named `title` unless that is empty. False when no print
    // operation can be made.
    virtual bool runPrintOperation(PopplerDocument* document, const std::string& pdf, const std::string& title) = 0;
};

}  // namespace corvelane
