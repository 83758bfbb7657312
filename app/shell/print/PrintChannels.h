// The print, PDF export, preview and markdown save channels of the bridge:
//   "print_preview" (a task): composes the request and answers the preview
//     images, or the failure's text;
//   "print", "export-pdf", "saveFile" (main-thread channels): answer true at
//     once; the work goes on in a task on the main context and reports its
//     failures only in alerts ("打印失败" for print and export, "导出失败"
//     for the text file).
// Every composition goes through the one PrintJobQueue, so jobs wait for each
// other. A cancelled panel is no failure.
// Main context only.
#pragma once

#include "app/bridge/BridgeChannels.h"
#include "app/bridge/MainQueue.h"
#include "app/shell/print/PrintComposition.h"
#include "app/shell/print/PrintDialogPort.h"

#include <filesystem>
#include <memory>
#include <string>

namespace corvelane {

class PrintChannels : public std::enable_shared_from_this<PrintChannels> {
public:
    static constexpr const char* kPrintFailedTitle = "打印失败";
    static constexpr const char* kExportFailedTitle = "导出失败";

    PrintChannels(std::shared_ptr<PrintJobQueue> jobs, std::shared_ptr<PrintDialogPort> dialogs,
                  std::shared_ptr<MainQueue> mainQueue,
                  std::filesystem::path temporaryFolder = std::filesystem::temp_directory_path());

    void registerChannels(MainThreadChannels& mainThread, TaskChannels& tasks);

    // The channels' work, after their immediate reply.
    void preview(const nlohmann::json& request, TaskReply reply);
    void print(const nlohmann::json& request);
    void exportPDF(const nlohmann::json& request);
    void saveFile(const nlohmann::json& payload);

    void presentPrintPanel(const std::string& pdf, const std::string& title);
    void savePDFWithPanel(const std::string& pdf, const std::string& title);
    void saveTextFileWithPanel(const std::string& content, const std::string& fileName);

    PrintJobQueue& jobs() const { return *jobs_; }

private:
    // Composes the request on the shared print view, then hands the PDF and
    // the job's title to `next`, or shows the print alert.
    void composeThen(const nlohmann::json& request,
                     void (PrintChannels::*next)(const std::string& pdf, const std::string& title));
    void alert(const char* title, const std::exception_ptr& failure);

    std::shared_ptr<PrintJobQueue> jobs_;
    std::shared_ptr<PrintDialogPort> dialogs_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::filesystem::path temporaryFolder_;
};

}  // namespace corvelane
