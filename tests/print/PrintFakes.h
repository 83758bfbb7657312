// Stand-ins for the print channels' outside pieces, so the channels run with
// no display: a renderer that "prints" each sheet as a one-page PDF drawn by
// cairo (recording the sheets and refusing a second job inside the first, as
// the one web view does), a dialog port that records what it was asked and
// answers the save panels as told, and PDFs of given page sizes.
#pragma once

#include "app/shell/print/PrintDialogPort.h"
#include "core/engine/print/PrintRenderer.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvelane::test {

// A PDF with one page per size (points), each page showing `label` and its number.
std::string pdfWithPages(const std::vector<std::pair<double, double>>& sizes, const std::string& label = "page");

class FakeSheetRenderer final : public PrintSheetRenderer {
public:
    std::string renderSheet(const std::filesystem::path& htmlFile, const std::filesystem::path& pdfFile,
                            bool landscape) override;
    std::unique_ptr<PrintPdfDocument> newDocument() override;

    // Called inside each renderSheet, as a nested main loop would run other
    // work while the view prints.
    std::function<void()> duringRender;
    std::vector<std::string> sheets;  // the HTML of every sheet, in order
    bool overlapped = false;          // a sheet started while another rendered

private:
    bool rendering_ = false;
};

class FakeDialogs final : public PrintDialogPort {
public:
    void showAlert(const std::string& title, const std::string& text) override {
        alerts.emplace_back(title, text);
    }
    void chooseSaveLocation(SaveFileKind kind, const std::string& suggestedName,
                            std::function<void(std::optional<std::filesystem::path>)> chosen) override {
        panels.push_back({kind, suggestedName});
        chosen(answer);
    }
    bool runPrintOperation(PopplerDocument* document, const std::string& pdf, const std::string& title) override;

    struct Panel {
        SaveFileKind kind;
        std::string suggestedName;
    };
    struct PrintRun {
        int pages;
        std::string title;
        std::vector<std::filesystem::path> filesMeanwhile;  // in the print folder while it ran
    };
    std::optional<std::filesystem::path> answer;  // what the save panels answer
    bool printOperationAvailable = true;
    std::filesystem::path printFolder;
    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<Panel> panels;
    std::vector<PrintRun> prints;
};

}  // namespace corvelane::test
