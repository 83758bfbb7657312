// The print view's user style sheet: the sheets' hatch, lined and memo
// backgrounds, drawn as vector images of the same lines.
//
// The sheets draw those patterns with repeating linear gradients. WebKitGTK
// prints through Skia's PDF writer, which turns an angled repeating gradient
// into a 72-dpi image of the whole page with a soft mask (slow, about 650 ms
// per month sheet, and soft on paper), and a straight one into a stitched
// shading of hard-stop bands that poppler's cairo renderer steps over: any
// viewer built on that renderer shows no lines at all.
// An SVG background made of paths prints as plain vector fills that every
// reader draws. Each image is one sheet-sized square (both orientations fit)
// placed so that its lines fall where the gradient's bands fall: the lined
// and memo patterns start at the box's top left, the hatch's bands are
// measured from the box's bottom left corner, as a 45° gradient measures
// them, so they do not depend on the box's size. The box clips the image.
//
// Pure; any thread.
#pragma once

#include <string>

namespace corvelane {

std::string vectorPatternStyleSheet();

}  // namespace corvelane
