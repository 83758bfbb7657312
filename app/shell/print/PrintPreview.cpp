/*
 * Opens the PDF from memory with poppler, takes one canvas size from the first page and draws page
 * after page onto a fresh cairo surface of that size. Each surface is written as PNG into a
 * string, then Base64-encoded into the JSON answer. Surfaces, contexts, pages and the document sit
 * in owners that release them when an exception leaves early.
 */
#include "app/shell/print/PrintPreview.h"

#include "app/shell/print/PrintChannelError.h"
#include "base/Base64.h"
#include "platform/glib/GObjectOwner.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace corvelane {
namespace {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// cairo delivers the PNG in pieces, so each call appends to the string behind closure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The page fitted into width x height pixels, centred, on white, as PNG bytes.
std::string pagePNG(PopplerPage* page, int width, int height) {
    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // cairo returns no null surface on failure but one in an error state, for instance when the
    // size is too large, so the status has to be asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw PrintChannelError::previewRenderFailed();
    {
        std::unique_ptr<cairo_t, ContextRelease> cr(cairo_create(surface.get()));
        // Painted before any transform, so white covers the whole canvas, including the margins a
        // page of another shape leaves free.
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        double pageWidth = 0, pageHeight = 0;
        poppler_page_get_size(page, &pageWidth, &pageHeight);
        if (pageWidth > 0 && pageHeight > 0) {
            // The smaller ratio keeps the whole page visible. On a 1190 x 1684 canvas an 842 x 595
            // page gets min(1.413, 2.830) = 1.413, fills the width and starts about 421 pixels
            // down.
            const double scale = std::min(width / pageWidth, height / pageHeight);
            // The move comes before the scaling, so its offsets count in pixels and not in page
            // points.
            cairo_translate(cr.get(), (width - pageWidth * scale) / 2, (height - pageHeight * scale) / 2);
            cairo_scale(cr.get(), scale, scale);
            poppler_page_render(page, cr.get());
        }
        // Drawing calls return nothing; an error sticks to the context, so this one check covers
        // them all.
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) throw PrintChannelError::previewRenderFailed();
    }
    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS || png.empty())
        throw PrintChannelError::previewRenderFailed();
    return png;
}

}  // namespace

nlohmann::json previewPageImages(std::string_view pdf) {
    if (pdf.empty()) throw PrintChannelError::previewUnreadable();
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    GError* error = nullptr;
    platform::GObjectOwner<PopplerDocument> document(poppler_document_new_from_bytes(bytes, nullptr, &error));
    // g_bytes_new copied the data, and this drops only the function's own reference to that copy.
    g_bytes_unref(bytes);
    g_clear_error(&error);
    if (!document) throw PrintChannelError::previewUnreadable();
    const int count = poppler_document_get_n_pages(document.get());
    if (count < 1) throw PrintChannelError::previewUnreadable();
    platform::GObjectOwner<PopplerPage> first(poppler_document_get_page(document.get(), 0));
    if (!first) throw PrintChannelError::previewUnreadable();
    double width = 0, height = 0;
    poppler_page_get_size(first.get(), &width, &height);
    // Two pixels per point, rounded up so that a fraction is not cut off: 595.28 points give
    // ceil(1190.56) = 1191 pixels.
    const int pixelWidth = static_cast<int>(std::ceil(2 * width));
    const int pixelHeight = static_cast<int>(std::ceil(2 * height));
    if (pixelWidth < 1 || pixelHeight < 1) throw PrintChannelError::previewRenderFailed();

    nlohmann::json pages = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        platform::GObjectOwner<PopplerPage> page(poppler_document_get_page(document.get(), i));
        if (!page) continue;
        pages.push_back(Base64::encode(pagePNG(page.get(), pixelWidth, pixelHeight)));
    }
    // The JSON library reads a list of pairs that each start with a string as an object. Width and
    // height stay in points, not pixels.
    return {{"pages", std::move(pages)}, {"width", width}, {"height", height}};
}

}  // namespace corvelane
