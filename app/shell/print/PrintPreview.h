// The print preview's images: every page of a PDF as a PNG of twice the
// first page's size (a larger or smaller later page is scaled to fit it,
// centred, on white), Base64-encoded, with the first page's size in points:
//   {"pages": ["iVBOR...", ...], "width": w, "height": h}
// Drawn by poppler with cairo; no display needed. Any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace corvelane {

// Throws PrintChannelError code 6 when the bytes are no PDF or have no page,
// code 7 when a page gives no PNG.
nlohmann::json previewPageImages(std::string_view pdf);

}  // namespace corvelane
