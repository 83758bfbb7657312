/*
 * Turns bridge requests into print work. The registered handlers only post to the main queue, so
 * composing and panels start from a task there. Print and export share one path: the job queue
 * composes the PDF, then a member function picked by the channel opens the print panel or the save
 * panel. The preview goes through the same queue but answers with page images, and the text save
 * needs no composing. Work that continues later locks a weak pointer first and stops when the
 * object is gone.
 */
#include "app/shell/print/PrintChannels.h"

#include "app/bridge/PayloadReaders.h"
#include "platform/AtomicFile.h"
#include "app/shell/print/PrintChannelError.h"
#include "app/shell/print/PrintNames.h"
#include "app/shell/print/PrintPreview.h"
#include "app/shell/print/TemporaryPrintFile.h"
#include "platform/glib/GObjectOwner.h"

#include <poppler.h>

namespace corvelane {

PrintChannels::PrintChannels(std::shared_ptr<PrintJobQueue> jobs, std::shared_ptr<PrintDialogPort> dialogs,
                             std::shared_ptr<MainQueue> mainQueue, std::filesystem::path temporaryFolder)
    : jobs_(std::move(jobs)),
      dialogs_(std::move(dialogs)),
      mainQueue_(std::move(mainQueue)),
      temporaryFolder_(std::move(temporaryFolder)) {}

void PrintChannels::registerChannels(MainThreadChannels& mainThread, TaskChannels& tasks) {
    // The handlers hold the channels weakly: a request that outlives them is
    // answered (true, or code 3 for the preview) and does nothing.
    std::weak_ptr<PrintChannels> weak = weak_from_this();
    tasks.add("print_preview", [weak](ReactNativeBridge&, const nlohmann::json& payload,
                                      const std::shared_ptr<BridgeWebView>&, TaskReply reply) {
        auto self = weak.lock();
        if (!self) return;
        // The task takes copies of payload and reply, since the handler's references end with the
        // call. The weak pointer is locked again inside because the object may go between posting
        // and running.
        self->mainQueue_->post([weak, payload, reply] {
            if (auto self = weak.lock()) self->preview(payload, reply);
        });
    });
    // Makes the handler for a channel that answers at once: it takes the member function to run,
    // posts a call of it with a copy of the payload and returns true. The answer therefore says
    // nothing about success, and failures have to show in an alert.
    const auto later = [weak](void (PrintChannels::*work)(const nlohmann::json&)) {
        return [weak, work](ReactNativeBridge&, const nlohmann::json& payload,
                            const std::shared_ptr<BridgeWebView>&) -> nlohmann::json {
            if (auto self = weak.lock()) {
                self->mainQueue_->post([weak, work, payload] {
                    if (auto self = weak.lock()) ((*self).*work)(payload);
                });
            }
            return true;
        };
    };
    mainThread.add("print", later(&PrintChannels::print));
    mainThread.add("export-pdf", later(&PrintChannels::exportPDF));
    mainThread.add("saveFile", later(&PrintChannels::saveFile));
}

void PrintChannels::alert(const char* title, const std::exception_ptr& failure) {
    dialogs_->showAlert(title, printFailureDescription(failure));
}

void PrintChannels::preview(const nlohmann::json& request, TaskReply reply) {
    // The callback needs only the reply, not this object. compose sets exactly one of the two
    // arguments, so a null failure means pdf holds a value.
    jobs_->compose(request, [reply](std::optional<std::string> pdf, std::exception_ptr failure) {
        if (failure) {
            reply.fail(failure);
            return;
        }
        // A PDF that was composed can still fail to be drawn. The queue swallows what its callback
        // throws, so without this catch the error would be lost instead of reaching the reply.
        try {
            reply.succeed(previewPageImages(*pdf));
        } catch (...) {
            reply.fail(std::current_exception());
        }
    });
}

void PrintChannels::print(const nlohmann::json& request) {
    composeThen(request, &PrintChannels::presentPrintPanel);
}

void PrintChannels::exportPDF(const nlohmann::json& request) {
    composeThen(request, &PrintChannels::savePDFWithPanel);
}

void PrintChannels::composeThen(const nlohmann::json& request,
                                void (PrintChannels::*next)(const std::string& pdf, const std::string& title)) {
    // The title is read now because the callback receives only the PDF. Everything is captured by
    // value: when another job is in progress, the callback runs after this call has returned.
    const std::string title = PrintNames::jobTitle(request);
    std::weak_ptr<PrintChannels> weak = weak_from_this();
    jobs_->compose(request, [weak, title, next](std::optional<std::string> pdf, std::exception_ptr failure) {
        auto self = weak.lock();
        if (!self) return;
        if (failure)
            self->alert(kPrintFailedTitle, failure);
        else
            ((*self).*next)(*pdf, title);
    });
}

void PrintChannels::saveFile(const nlohmann::json& payload) {
    // A payload that is no object has no fields to read and takes the defaults, empty content and
    // "Corvelane.md". A field that gives no text falls back the same way, and the panel still
    // opens.
    const std::string content =
        payload.is_object() ? BridgePayload::optionalString(payload, "content").value_or(std::string()) : std::string();
    const std::string fileName = payload.is_object()
                                     ? BridgePayload::optionalString(payload, "fileName").value_or("Corvelane.md")
                                     : std::string("Corvelane.md");
    saveTextFileWithPanel(content, fileName);
}

void PrintChannels::presentPrintPanel(const std::string& pdf, const std::string& title) {
    // The optional lets the file be made inside the try block and yet live until the function
    // ends, as poppler opens it by its path further down.
    std::optional<TemporaryPrintFile> file;
    try {
        file.emplace(pdf, temporaryFolder_);
    } catch (...) {
        alert(kPrintFailedTitle, std::current_exception());
        return;
    }
    // The file goes when this returns, whatever happens below; the document
    // read from it keeps its own copy of what it needs.
    GError* error = nullptr;
    // A failed conversion leaves uri null, so poppler is not called and error is not set a second
    // time. g_free and g_clear_error both accept null, which lets one cleanup serve every outcome.
    gchar* uri = g_filename_to_uri(file->path().c_str(), nullptr, &error);
    platform::GObjectOwner<PopplerDocument> document(uri ? poppler_document_new_from_file(uri, nullptr, &error)
                                                         : nullptr);
    g_free(uri);
    g_clear_error(&error);
    // The order of the test matters: the page count is asked only of a document that opened.
    if (!document || poppler_document_get_n_pages(document.get()) < 1) {
        alert(kPrintFailedTitle, std::make_exception_ptr(PrintChannelError::printFileUnreadable()));
        return;
    }
    // This function's reference to the document and the temporary file both end on return, so the
    // port has to take what it needs during the call.
    if (!dialogs_->runPrintOperation(document.get(), pdf, title))
        alert(kPrintFailedTitle, std::make_exception_ptr(PrintChannelError::noPrintOperation()));
}

void PrintChannels::savePDFWithPanel(const std::string& pdf, const std::string& title) {
    std::weak_ptr<PrintChannels> weak = weak_from_this();
    // The answer comes after this call has returned, when the caller's string may be gone, so the
    // callback owns a copy of the PDF.
    dialogs_->chooseSaveLocation(SaveFileKind::pdf, PrintNames::suggestedPDFName(title),
                                 [weak, pdf](std::optional<std::filesystem::path> chosen) {
                                     auto self = weak.lock();
                                     if (!self || !chosen) return;
                                     // A failed write is caught inside the callback, so it ends in
                                     // an alert and does not travel into the code that delivers
                                     // the panel's answer.
                                     try {
                                         AtomicFile::replaceUserFile(*chosen, pdf);
                                     } catch (...) {
                                         self->alert(kPrintFailedTitle, std::current_exception());
                                     }
                                 });
}

// No print job is involved, so this panel can open while a PDF is still being composed.
void PrintChannels::saveTextFileWithPanel(const std::string& content, const std::string& fileName) {
    std::weak_ptr<PrintChannels> weak = weak_from_this();
    dialogs_->chooseSaveLocation(SaveFileKind::markdown, PrintNames::suggestedMarkdownName(fileName),
                                 [weak, content](std::optional<std::filesystem::path> chosen) {
                                     auto self = weak.lock();
                                     if (!self || !chosen) return;
                                     try {
                                         AtomicFile::replaceUserFile(*chosen, content);
                                     } catch (...) {
                                         self->alert(kExportFailedTitle, std::current_exception());
                                     }
                                 });
}

}  // namespace corvelane
