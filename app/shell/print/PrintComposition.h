// Print requests of the web page turned into one PDF, and the one print view
// that every preview, print, export and the self-test share.
//
// `composePrintPDFData` is the pipeline: the engine request (items and
// options), the engine's pagination, one HTML sheet per page with the
// request's title, date label, orientation and blank rows, and the sheets
// composed into one PDF by the renderer. The first failure of a step is
// thrown unchanged.
//
// `PrintJobQueue` owns the renderer (one offscreen web view, made on first
// use) and runs one job at a time: a job asked for while another is in
// progress (the renderer's waits keep the main context running, so a new
// request can arrive meanwhile) waits for it instead of failing, and each job
// gets its own answer, in the order asked. A renderer that cannot be made
// (no display) fails that job; the next job tries again.
// Main context only.
#pragma once

#include "core/engine/print/EnginePrintPage.h"
#include "core/engine/print/PrintRenderer.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class CoreEngine;

using PrintPaginate = std::function<std::vector<EnginePrintPage>(const std::string& requestJSON)>;

// The pagination of `engine`, which the function keeps.
PrintPaginate enginePagination(std::shared_ptr<CoreEngine> engine);

std::string composePrintPDFData(const nlohmann::json& request, const PrintPaginate& paginate,
                                PrintSheetRenderer& renderer);

class PrintJobQueue {
public:
    using RendererFactory = std::function<std::unique_ptr<PrintSheetRenderer>()>;
    // Exactly one of the two is set.
    using Done = std::function<void(std::optional<std::string> pdf, std::exception_ptr failure)>;

    PrintJobQueue(PrintPaginate paginate, RendererFactory makeRenderer);
    PrintJobQueue(const PrintJobQueue&) = delete;
    PrintJobQueue& operator=(const PrintJobQueue&) = delete;

    // Runs the job now, or after the jobs before it when one is in progress
    // (then it returns at once). `done` is called on the main context.
    void compose(nlohmann::json request, Done done);
    bool inProgress() const { return running_; }

private:
    struct Job {
        nlohmann::json request;
        Done done;
    };
    void run(Job& job);

    PrintPaginate paginate_;
    RendererFactory makeRenderer_;
    std::unique_ptr<PrintSheetRenderer> renderer_;
    std::deque<Job> waiting_;
    bool running_ = false;
};

}  // namespace corvelane
