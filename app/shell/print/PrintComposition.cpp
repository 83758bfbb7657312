/*
 * Carries a request through pagination and one HTML sheet per page to PDF bytes, and lines such
 * jobs up. A compose call either drains the queue itself or, when an outer call is already
 * draining it, leaves its job there. The renderer, the waiting jobs and the running flag are
 * shared without a lock, which holds only while calls stay on the main context.
 */
#include "app/shell/print/PrintComposition.h"

#include "app/shell/print/PrintNames.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/print/PrintDocument.h"
#include "core/engine/print/PrintPDFComposer.h"
#include "core/engine/print/PrintRequest.h"

namespace corvelane {

PrintPaginate enginePagination(std::shared_ptr<CoreEngine> engine) {
    return [engine = std::move(engine)](const std::string& requestJSON) { return engine->printPages(requestJSON); };
}

std::string composePrintPDFData(const nlohmann::json& request, const PrintPaginate& paginate,
                                PrintSheetRenderer& renderer) {
    PrintSheetOptions sheet = printSheetOptions(request);
    sheet.blank = PrintNames::blankRows(request);
    const std::string requestJSON = printEngineRequestJSON(request);
    const auto pages = paginate(requestJSON);
    std::vector<std::string> html;
    html.reserve(pages.size());
    // Each sheet needs the total as well as its own index, so pagination must be complete before
    // the first one is built: three pages give (0, 3), (1, 3), (2, 3).
    const auto total = static_cast<std::int64_t>(pages.size());
    for (std::int64_t i = 0; i < total; ++i)
        html.push_back(PrintDocument::html(pages[static_cast<std::size_t>(i)], i, total, sheet.paperTitle,
                                           sheet.dateLabel, sheet.landscape, sheet.blank));
    return PrintPDFComposer::composePDF(html, sheet.landscape, renderer);
}

PrintJobQueue::PrintJobQueue(PrintPaginate paginate, RendererFactory makeRenderer)
    : paginate_(std::move(paginate)), makeRenderer_(std::move(makeRenderer)) {}

void PrintJobQueue::compose(nlohmann::json request, Done done) {
    waiting_.push_back(Job{std::move(request), std::move(done)});
    if (running_) return;
    running_ = true;
    // Emptiness is tested anew each round, so jobs pushed from inside run, by a nested request or
    // by a done callback, are served here too. If B and C arrive while A runs, the order is A, B,
    // C.
    while (!waiting_.empty()) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        run(job);
    }
    running_ = false;
}

void PrintJobQueue::run(Job& job) {
    std::optional<std::string> pdf;
    std::exception_ptr failure;
    try {
        if (!renderer_) renderer_ = makeRenderer_();
        pdf = composePrintPDFData(job.request, paginate_, *renderer_);
    } catch (...) {
        failure = std::current_exception();
    }
    // done is called outside the first try block, so an exception from it is not taken for a
    // composing failure and answered a second time.
    try {
        if (failure)
            job.done(std::nullopt, failure);
        else
            job.done(std::move(pdf), nullptr);
    } catch (...) {
        // An answer that fails must not hold back the jobs after it.
    }
}

}  // namespace corvelane
