#include "platform/pdf/PdfPages.h"

#include "platform/glib/GObjectOwner.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace corvelane::platform {
namespace {

// Owns an opened document. poppler reads from a copy it owns (GBytes), so
// the caller's buffer may go once this exists.
class OpenedPdf {
public:
    explicit OpenedPdf(std::string_view pdf) {
        GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
        doc_.reset(poppler_document_new_from_bytes(bytes, nullptr, nullptr));
        g_bytes_unref(bytes);  // a boxed type; poppler keeps its own reference
    }

    PopplerDocument* get() const { return doc_.get(); }
    int pageCount() const { return doc_ ? poppler_document_get_n_pages(doc_.get()) : 0; }
    // Page `index`, or an empty owner.
    GObjectOwner<PopplerPage> page(int index) const {
        if (!doc_ || index >= pageCount()) return {};
        return GObjectOwner<PopplerPage>(poppler_document_get_page(doc_.get(), index));
    }

private:
    GObjectOwner<PopplerDocument> doc_;
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct PdfDocumentBuilder::Output {
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    // The sources stay open until the document is written: cairo embeds
    // their fonts only then.
    std::vector<std::unique_ptr<OpenedPdf>> sources;

    ~Output() {
        if (surface) cairo_surface_destroy(surface);
    }
};

PdfDocumentBuilder::PdfDocumentBuilder() : output_(std::make_unique<Output>()) {}
PdfDocumentBuilder::~PdfDocumentBuilder() = default;

bool PdfDocumentBuilder::appendPage(std::string_view pdf, double width, double height) {
    if (finished_ || !(width > 0) || !(height > 0)) return false;
    auto source = std::make_unique<OpenedPdf>(pdf);
    GObjectOwner<PopplerPage> page = source->page(0);
    if (!page) return false;
    double sourceWidth = 0, sourceHeight = 0;
    poppler_page_get_size(page.get(), &sourceWidth, &sourceHeight);
    if (!(sourceWidth > 0) || !(sourceHeight > 0)) return false;

    if (!output_->surface)
        output_->surface = cairo_pdf_surface_create_for_stream(appendBytes, &output_->bytes, width, height);
    else
        cairo_pdf_surface_set_size(output_->surface, width, height);
    cairo_t* cr = cairo_create(output_->surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    const double scale = std::min(width / sourceWidth, height / sourceHeight);
    // PDF pages grow from the lower left; cairo's origin is the upper left,
    // so a page that comes out smaller is moved down to that corner.
    cairo_translate(cr, 0, height - sourceHeight * scale);
    cairo_scale(cr, scale, scale);
    poppler_page_render(page.get(), cr);
    cairo_show_page(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok) return false;
    output_->sources.push_back(std::move(source));
    ++pages_;
    return true;
}

std::optional<std::string> PdfDocumentBuilder::finish() {
    if (finished_ || !output_->surface) return std::nullopt;
    finished_ = true;
    cairo_surface_finish(output_->surface);
    const bool ok = cairo_surface_status(output_->surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(output_->surface);
    output_->surface = nullptr;
    output_->sources.clear();
    if (!ok || output_->bytes.empty()) return std::nullopt;
    return std::move(output_->bytes);
}

std::optional<std::vector<PdfPageInfo>> readPdfPages(std::string_view pdf) {
    OpenedPdf doc(pdf);
    if (!doc.get()) return std::nullopt;
    std::vector<PdfPageInfo> pages;
    for (int i = 0; i < doc.pageCount(); ++i) {
        GObjectOwner<PopplerPage> page = doc.page(i);
        if (!page) return std::nullopt;
        PdfPageInfo info;
        poppler_page_get_size(page.get(), &info.width, &info.height);
        if (gchar* text = poppler_page_get_text(page.get())) {
            info.text = text;
            g_free(text);
        }
        pages.push_back(std::move(info));
    }
    return pages;
}

std::optional<PdfPageImage> renderPdfPage(std::string_view pdf, int index, double pixelsPerPoint) {
    if (index < 0 || !(pixelsPerPoint > 0)) return std::nullopt;
    OpenedPdf doc(pdf);
    GObjectOwner<PopplerPage> page = doc.page(index);
    if (!page) return std::nullopt;
    double width = 0, height = 0;
    poppler_page_get_size(page.get(), &width, &height);
    const double pixelsWide = std::ceil(width * pixelsPerPoint), pixelsHigh = std::ceil(height * pixelsPerPoint);
    if (!(pixelsWide >= 1 && pixelsHigh >= 1 && pixelsWide * pixelsHigh <= 1e8)) return std::nullopt;
    PdfPageImage image;
    image.width = static_cast<int>(pixelsWide);
    image.height = static_cast<int>(pixelsHigh);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, pixelsPerPoint, pixelsPerPoint);
    poppler_page_render(page.get(), cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    page.reset();
    if (ok) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
        for (int y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < image.width; ++x) {
                image.rgb.push_back(static_cast<std::uint8_t>(row[x] >> 16));
                image.rgb.push_back(static_cast<std::uint8_t>(row[x] >> 8));
                image.rgb.push_back(static_cast<std::uint8_t>(row[x]));
            }
        }
    }
    cairo_surface_destroy(surface);
    if (!ok) return std::nullopt;
    return image;
}

}  // namespace corvelane::platform
