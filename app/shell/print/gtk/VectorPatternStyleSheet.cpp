#include "app/shell/print/gtk/VectorPatternStyleSheet.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace corvelane {
namespace {

// The longer side of the sheet in CSS pixels: an image of this square covers
// any box on a portrait or a landscape sheet.
constexpr int kSide = 1123;
constexpr std::string_view kLineColour = "#c6cdc9";
constexpr std::string_view kHatchColour = "#edf0ee";

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text(buffer);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// Bands one pixel wide, `gap` pixels apart, the first after `gap`: the stops
// "transparent 0, transparent gap, colour gap, colour gap+1" repeated.
std::string horizontalBands(int gap) {
    std::string path;
    for (int y = gap; y < kSide; y += gap + 1) path += "M0 " + std::to_string(y) + "h" + std::to_string(kSide) + "v1H0z";
    return path;
}

std::string verticalBands(int gap) {
    std::string path;
    for (int x = gap; x < kSide; x += gap + 1) path += "M" + std::to_string(x) + " 0v" + std::to_string(kSide) + "h1V0z";
    return path;
}

// "repeating-linear-gradient(45deg, transparent 0, transparent 7px, colour
// 7px, colour 8px)": a point's place along the gradient is its distance from
// the line through the box's bottom left corner, (x + (h - y)) / sqrt 2, and
// it is coloured where that place modulo 8 lies in [7, 8). With the image's
// bottom on the box's bottom, h - y is the image's side less its own y, so
// the bands are the lines x - y = sqrt 2 (8k + 7.5) - side, one pixel wide.
// The strokes run a pixel past the image so their square ends stay outside.
std::string hatchStrokes() {
    std::string path;
    for (int k = 0;; ++k) {
        double offset = std::sqrt(2.0) * (8 * k + 7.5) - kSide;
        if (offset - 1 > kSide) break;
        path += "M" + number(offset - 1) + " -1l" + std::to_string(kSide + 2) + " " + std::to_string(kSide + 2);
    }
    return path;
}

std::string svg(const std::string& body) {
    const std::string side = std::to_string(kSide);
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + side + "' height='" + side + "' viewBox='0 0 " + side +
           " " + side + "'>" + body + "</svg>";
}

std::string filledPath(std::string_view colour, const std::string& path) {
    return "<path fill='" + std::string(colour) + "' d='" + path + "'/>";
}

// A quoted CSS url() of the SVG as a data URL, with everything outside a
// small safe set percent-encoded.
std::string dataURL(const std::string& image) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "url(\"data:image/svg+xml,";
    for (unsigned char c : image) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                    c == '/' || c == ':' || c == '=' || c == '\'';
        if (safe) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url + "\")";
}

// The declarations that place one image, overriding the sheet's gradient.
std::string imageRule(std::string_view selector, const std::string& image, std::string_view position) {
    const std::string side = std::to_string(kSide) + "px";
    return std::string(selector) + "{background-image:" + dataURL(image) + "!important;background-position:" +
           std::string(position) + "!important;background-size:" + side + " " + side +
           "!important;background-repeat:no-repeat!important}";
}

}  // namespace

std::string vectorPatternStyleSheet() {
    const std::string hatch = svg("<path fill='none' stroke='" + std::string(kHatchColour) + "' stroke-width='1' d='" +
                                  hatchStrokes() + "'/>");
    const std::string lined = svg(filledPath(kLineColour, horizontalBands(30)));
    const std::string memo = svg(filledPath(kLineColour, verticalBands(88) + horizontalBands(60)));
    return imageRule(".mcell.is-blank", hatch, "0 100%") + imageRule(".blank-lined", lined, "0 0") +
           imageRule(".blank-memo", memo, "0 0");
}

}  // namespace corvelane
