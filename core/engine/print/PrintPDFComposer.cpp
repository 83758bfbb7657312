#include "core/engine/print/PrintPDFComposer.h"

#include "core/engine/print/PrintPDFError.h"
#include "core/engine/print/PrintScratchFolder.h"
#include "core/base/Text.h"
#include "platform/AtomicFile.h"

#include <cstdint>
#include <future>
#include <system_error>

namespace corvelane::PrintPDFComposer {
namespace {

// Written beside its final name and renamed, so the renderer never reads a
// half-written sheet; a sheet lives only as long as its job, so it is not
// flushed to the disk.
void writeSheet(const std::filesystem::path& path, const std::string& bytes) {
    if (const int failure = AtomicFile::write(path, bytes, 0600, AtomicFile::Durability::scratch); failure != 0) {
        throw std::filesystem::filesystem_error("cannot write print sheet", path,
                                                std::error_code(failure, std::generic_category()));
    }
}

// The output stage of one job: sets sheets into the output document on a
// worker thread, one at a time and in order, so that the renderer can print
// the next sheet meanwhile.
class OutputStage {
public:
    explicit OutputStage(PrintPdfDocument& output) : output_(output) {}
    // Waits for the sheet in flight, if any, so no worker outlives the job.
    ~OutputStage() {
        if (pending_.valid()) pending_.wait();
    }

    // Throws emptyPage for the sheet in flight when it gave no page (or its
    // worker's own exception), and returns once no sheet is in flight.
    void settle() {
        if (!pending_.valid()) return;
        const bool appended = pending_.get();
        if (!appended) throw PrintPDFError::emptyPage(pendingIndex_);
    }

    void append(std::int64_t index, std::string sheetPdf, bool landscape) {
        settle();
        pendingIndex_ = index;
        pending_ = std::async(std::launch::async, [this, pdf = std::move(sheetPdf), landscape] {
            return output_.appendA4Page(pdf, landscape);
        });
    }

private:
    PrintPdfDocument& output_;
    std::future<bool> pending_;
    std::int64_t pendingIndex_ = -1;
};

}  // namespace

std::string composePDF(const std::vector<std::string>& htmlPages, bool landscape, PrintSheetRenderer& renderer) {
    if (htmlPages.empty()) throw PrintPDFError::emptyOutput();

    PrintScratchFolder folder;
    std::unique_ptr<PrintPdfDocument> output = renderer.newDocument();
    OutputStage stage(*output);

    for (std::size_t i = 0; i < htmlPages.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        const std::string name = "page-" + std::to_string(i);
        const std::filesystem::path htmlFile = folder.path() / (name + ".html");
        std::string sheetPdf;
        try {
            if (!isValidUTF8(htmlPages[i])) throw PrintPDFError::emptyPage(index);
            writeSheet(htmlFile, htmlPages[i]);
            sheetPdf = renderer.renderSheet(htmlFile, folder.path() / (name + ".pdf"), landscape);
        } catch (...) {
            // An earlier sheet that gave no page is the first failure.
            stage.settle();
            throw;
        }
        stage.append(index, std::move(sheetPdf), landscape);
    }
    stage.settle();

    if (output->pageCount() != static_cast<std::int64_t>(htmlPages.size())) throw PrintPDFError::emptyOutput();
    std::optional<std::string> data = output->data();
    if (!data || data->empty()) throw PrintPDFError::emptyOutput();
    return std::move(*data);
}

}  // namespace corvelane::PrintPDFComposer
