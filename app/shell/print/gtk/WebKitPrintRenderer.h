// The print renderer of the desktop build: one offscreen WebKit view that
// prints each sheet to PDF, and an output document that sets each sheet's
// page, as printed, on an A4 page (platform::PdfDocumentBuilder). Keeping the
// view between jobs spares each job the start of a web process. Main thread only (WebKit's requirement); construction
// throws platform::GLibError where GTK cannot start (no display).
#pragma once

#include "core/engine/print/PrintRenderer.h"
#include "platform/webkit/OffscreenPrintView.h"

#include <chrono>

namespace corvelane {

class WebKitPrintRenderer final : public PrintSheetRenderer {
public:
    explicit WebKitPrintRenderer(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    std::string renderSheet(const std::filesystem::path& htmlFile, const std::filesystem::path& pdfFile,
                            bool landscape) override;
    std::unique_ptr<PrintPdfDocument> newDocument() override;

private:
    platform::OffscreenPrintView view_;
};

}  // namespace corvelane
