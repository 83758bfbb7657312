// Turns the HTML sheets of one print job into one PDF with one A4 page per
// sheet, in order: each sheet is written to a private scratch folder, printed
// by the renderer's one view, brought to 595.5 x 842.25 pt (842.25 x 595.5 in
// landscape) and appended. While the renderer prints a sheet, the previous
// one is set into the output on a worker thread; failures are still
// reported for the first failing sheet in order. Nothing outlives the call;
// the scratch folder is removed on every way out. Runs on the renderer's
// thread (for WebKit the main context), which the renderer keeps serving
// while a sheet renders.
#pragma once

#include "core/engine/print/PrintRenderer.h"

#include <string>
#include <vector>

namespace corvelane::PrintPDFComposer {

// The sheet size in CSS pixels at 96 per inch (210 x 297 mm).
struct PixelSize {
    double width;
    double height;
};
inline constexpr PixelSize a4PixelSize{794, 1123};

// The PDF's bytes. Throws PrintPDFError::emptyOutput for an empty list (before
// anything is created) or an incomplete result, PrintPDFError::emptyPage(i)
// for a sheet that gave no usable page, and the file system's or the
// renderer's error unchanged; the first failure ends the job.
std::string composePDF(const std::vector<std::string>& htmlPages, bool landscape, PrintSheetRenderer& renderer);

}  // namespace corvelane::PrintPDFComposer
