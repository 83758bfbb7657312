#include "platform/pdf/PdfPages.h"

#include "platform/glib/GObjectOwner.h"
#include "platform/pdf/PdfFile.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <functional>
#include <unordered_map>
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

// The first page of `pdf` redrawn by poppler onto a white page of its own
// in a document of its own, scaled by the smaller of the two ratios and
// kept at the lower left. For sheets whose objects cannot be copied as they
// stand.
std::optional<std::string> redrawnPage(std::string_view pdf, double width, double height) {
    OpenedPdf source(pdf);
    GObjectOwner<PopplerPage> page = source.page(0);
    if (!page) return std::nullopt;
    double sourceWidth = 0, sourceHeight = 0;
    poppler_page_get_size(page.get(), &sourceWidth, &sourceHeight);
    if (!(sourceWidth > 0) || !(sourceHeight > 0)) return std::nullopt;
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height);
    cairo_t* cr = cairo_create(surface);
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
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok || bytes.empty()) return std::nullopt;
    return bytes;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out == "-0" ? "0" : out;
}

std::optional<double> real(const PdfFile& file, std::string_view value) {
    const auto resolved = file.resolve(value);
    if (!resolved) return std::nullopt;
    double parsed = 0;
    std::string_view text = *resolved;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return parsed;
}

// The dictionaries from the page tree's root down to its first page, page
// last; nothing when the tree cannot be followed.
std::optional<std::vector<std::string_view>> firstPagePath(const PdfFile& file) {
    const auto root = file.lookup(file.trailer(), "/Root");
    if (!root) return std::nullopt;
    auto node = file.lookup(*root, "/Pages");
    std::vector<std::string_view> path;
    for (int depth = 0; node && depth < 32; ++depth) {
        path.push_back(*node);
        const auto kids = file.lookup(*node, "/Kids");
        const auto type = file.lookup(*node, "/Type");
        if (type ? *type == "/Page" : !kids) return path;
        if (!kids) return std::nullopt;
        const auto list = pdfsyntax::elements(*kids);
        if (!list || list->empty()) return std::nullopt;
        node = file.resolve(list->front());
    }
    return std::nullopt;
}

// The value of `key` on the page or, where the page has none, the nearest
// parent's, as it stands (a reference stays one).
std::optional<std::string_view> inherited(const std::vector<std::string_view>& path, std::string_view key) {
    for (auto node = path.rbegin(); node != path.rend(); ++node) {
        const auto all = pdfsyntax::entries(*node);
        if (!all) return std::nullopt;
        for (const auto& entry : *all)
            if (entry.key == key) return entry.value;
    }
    return std::nullopt;
}

// The matrix that maps a page's user space onto its crop box as shown (its
// rotation applied), with the lower left at the origin, scaled by `scale`.
std::array<double, 6> placement(double x0, double y0, double x1, double y1, int rotation, double scale) {
    std::array<double, 6> m{};
    switch (rotation) {
    case 90: m = {0, -1, 1, 0, -y0, x1}; break;
    case 180: m = {-1, 0, 0, -1, x1, y1}; break;
    case 270: m = {0, 1, -1, 0, y1, -x0}; break;
    default: m = {1, 0, 0, 1, -x0, -y0}; break;
    }
    for (double& v : m) v *= scale;
    return m;
}

// The page keys a placed page sets itself or leaves out: the output's
// boxes, no rotation (the placement applies it), and no annotations, which
// would stand at the sheet's coordinates.
bool isReplacedPageKey(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"/Type",    "/Parent",  "/MediaBox", "/CropBox",   "/BleedBox",
                                                 "/TrimBox", "/ArtBox",  "/Rotate",   "/Annots",    "/Contents",
                                                 "/Resources"};
    for (std::string_view replaced : kKeys)
        if (key == replaced) return true;
    return false;
}

}  // namespace

// The output file as it is written: objects are appended as each sheet is
// copied, the page tree, table and trailer when the document is finished.
// Objects 1 and 2 are the catalog and the page tree. Objects whose bytes
// are the same (a glyph, a font, an image that several sheets share) are
// written once.
struct PdfDocumentBuilder::Output {
    std::string bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::string version = "1.4";
    std::vector<std::size_t> offsets{0, 0, 0};
    std::vector<std::pair<std::size_t, std::size_t>> bodies{{0, 0}, {0, 0}, {0, 0}};
    std::unordered_map<std::size_t, std::vector<int>> byHash;
    std::vector<int> pages;

    int reserve() {
        offsets.push_back(0);
        bodies.emplace_back(0, 0);
        return static_cast<int>(offsets.size() - 1);
    }

    void writeAt(int number, std::string_view text) {
        offsets[static_cast<std::size_t>(number)] = bytes.size();
        bytes += std::to_string(number);
        bytes += " 0 obj\n";
        bodies[static_cast<std::size_t>(number)] = {bytes.size(), text.size()};
        bytes += text;
        bytes += "\nendobj\n";
    }

    int add(std::string_view text, bool shared) {
        const std::size_t hash = std::hash<std::string_view>()(text);
        if (shared) {
            if (auto found = byHash.find(hash); found != byHash.end())
                for (int number : found->second) {
                    const auto [begin, size] = bodies[static_cast<std::size_t>(number)];
                    if (std::string_view(bytes).substr(begin, size) == text) return number;
                }
        }
        const int number = reserve();
        writeAt(number, text);
        if (shared) byHash[hash].push_back(number);
        return number;
    }

    // Takes back everything written since `objectCount` objects and `size`
    // bytes, for a sheet that could not be copied whole.
    void rollBack(std::size_t objectCount, std::size_t size) {
        for (auto entry = byHash.begin(); entry != byHash.end();) {
            std::erase_if(entry->second, [&](int number) { return static_cast<std::size_t>(number) >= objectCount; });
            entry = entry->second.empty() ? byHash.erase(entry) : std::next(entry);
        }
        offsets.resize(objectCount);
        bodies.resize(objectCount);
        bytes.resize(size);
    }
};

namespace {

// Copies objects of one sheet into the output, each once, with their
// references renumbered; what they refer to is copied first, so that equal
// objects come out equal and are shared.
class SheetCopy {
public:
    SheetCopy(const PdfFile& file, PdfDocumentBuilder::Output& out) : file_(file), out_(out) {}

    // A value with the objects it refers to copied, or nothing.
    std::optional<std::string> value(std::string_view text) {
        return pdfsyntax::replaceReferences(text, [this](int number) -> std::optional<std::string> {
            const auto copied = copy(number);
            if (!copied) return std::nullopt;
            return std::to_string(*copied) + " 0 R";
        });
    }

    std::optional<int> copy(int number) {
        if (auto found = done_.find(number); found != done_.end()) return found->second;
        // An object that refers back to one being copied: that one gets its
        // number now and is not shared.
        if (auto open = open_.find(number); open != open_.end()) {
            if (open->second == 0) open->second = out_.reserve();
            return open->second;
        }
        if (depth_ > 200) return std::nullopt;
        const auto object = file_.object(number);
        if (!object) {
            // A reference to no object is null; one the table lists but
            // that is not where it says ends the copy.
            if (file_.listed(number)) return std::nullopt;
            return out_.add("null", true);
        }
        open_[number] = 0;
        ++depth_;
        std::optional<std::string> text = object->stream ? stream(object->value, *object->stream) : value(object->value);
        --depth_;
        const int reserved = open_[number];
        open_.erase(number);
        if (!text) return std::nullopt;
        int copied = reserved;
        if (reserved != 0) out_.writeAt(reserved, *text);
        else copied = out_.add(*text, true);
        done_[number] = copied;
        return copied;
    }

    // A stream with its data as stored and its length as copied.
    std::optional<std::string> stream(std::string_view dictionary, std::string_view data) {
        const auto all = pdfsyntax::entries(dictionary);
        if (!all) return std::nullopt;
        std::string text = "<<";
        for (const auto& [key, entryValue] : *all) {
            if (key == "/Length") continue;
            const auto copied = value(entryValue);
            if (!copied) return std::nullopt;
            text += key;
            text += ' ';
            text += *copied;
            text += ' ';
        }
        text += "/Length " + std::to_string(data.size()) + ">>\nstream\n";
        text += data;
        text += "\nendstream";
        return text;
    }

private:
    const PdfFile& file_;
    PdfDocumentBuilder::Output& out_;
    std::unordered_map<int, int> done_;
    std::unordered_map<int, int> open_;
    int depth_ = 0;
};

// Sets the first page of `file` on a new page of the output, or gives
// false with nothing written that stays.
bool placeFirstPage(const PdfFile& file, PdfDocumentBuilder::Output& out, double width, double height) {
    const auto path = firstPagePath(file);
    if (!path) return false;
    const std::string_view page = path->back();
    const auto pageEntries = pdfsyntax::entries(page);
    if (!pageEntries) return false;

    const auto box = inherited(*path, "/CropBox") ? inherited(*path, "/CropBox") : inherited(*path, "/MediaBox");
    const auto boxArray = box ? file.resolve(*box) : std::nullopt;
    const auto corners = boxArray ? pdfsyntax::elements(*boxArray) : std::nullopt;
    if (!corners || corners->size() != 4) return false;
    std::array<double, 4> c{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto v = real(file, (*corners)[i]);
        if (!v) return false;
        c[i] = *v;
    }
    const double x0 = std::min(c[0], c[2]), x1 = std::max(c[0], c[2]);
    const double y0 = std::min(c[1], c[3]), y1 = std::max(c[1], c[3]);
    int rotation = 0;
    if (const auto rotate = inherited(*path, "/Rotate")) {
        const auto angle = real(file, *rotate);
        if (!angle) return false;
        rotation = ((static_cast<int>(*angle) % 360) + 360) % 360;
        if (rotation % 90 != 0) rotation = 0;
    }
    const bool turned = rotation == 90 || rotation == 270;
    const double sourceWidth = turned ? y1 - y0 : x1 - x0, sourceHeight = turned ? x1 - x0 : y1 - y0;
    if (!(sourceWidth > 0) || !(sourceHeight > 0)) return false;

    // White under the sheet, then the sheet in its crop box, scaled by the
    // smaller ratio and kept at the lower left, as a viewer shows it.
    const double scale = std::min(width / sourceWidth, height / sourceHeight);
    std::string before = "q 1 g 0 0 " + number(width) + " " + number(height) + " re f Q\nq ";
    for (double v : placement(x0, y0, x1, y1, rotation, scale)) before += number(v) + " ";
    before += "cm " + number(x0) + " " + number(y0) + " " + number(x1 - x0) + " " + number(y1 - y0) + " re W n\n";
    const std::string_view after = "\nQ\n";

    SheetCopy copy(file, out);
    auto contentStream = [&](std::string_view data) {
        return std::to_string(out.add("<</Length " + std::to_string(data.size()) + ">>\nstream\n" +
                                          std::string(data) + "\nendstream",
                                      true)) +
               " 0 R";
    };
    std::string contents = "[" + contentStream(before);
    std::optional<std::string_view> own;
    for (const auto& entry : *pageEntries)
        if (entry.key == "/Contents") own = entry.value;
    if (own) {
        // One stream, or an array of them (perhaps held by reference).
        std::vector<std::string_view> parts{*own};
        if (const auto resolved = file.resolve(*own); resolved && !resolved->empty() && resolved->front() == '[') {
            const auto list = pdfsyntax::elements(*resolved);
            if (!list) return false;
            parts = *list;
        }
        for (std::string_view part : parts) {
            const auto copied = copy.value(part);
            if (!copied) return false;
            contents += " " + *copied;
        }
    }
    contents += " " + contentStream(after) + "]";

    std::string text = "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width) + " " + number(height) +
                       "] /Contents " + contents;
    if (const auto resources = inherited(*path, "/Resources")) {
        const auto copied = copy.value(*resources);
        if (!copied) return false;
        text += " /Resources " + *copied;
    }
    for (const auto& [key, entryValue] : *pageEntries) {
        if (isReplacedPageKey(key)) continue;
        const auto copied = copy.value(entryValue);
        if (!copied) return false;
        text += " " + std::string(key) + " " + *copied;
    }
    text += ">>";
    out.pages.push_back(out.add(text, false));
    if (file.version().size() == 3 && file.version() > out.version) out.version = file.version();
    return true;
}

}  // namespace

PdfDocumentBuilder::PdfDocumentBuilder() : output_(std::make_unique<Output>()) {}
PdfDocumentBuilder::~PdfDocumentBuilder() = default;

bool PdfDocumentBuilder::appendPage(std::string_view pdf, double width, double height) {
    if (finished_ || !(width > 0) || !(height > 0)) return false;
    Output& out = *output_;
    const std::size_t objectCount = out.offsets.size(), size = out.bytes.size();
    auto place = [&](std::string_view sheet) {
        const auto file = PdfFile::open(sheet);
        if (file && placeFirstPage(*file, out, width, height)) return true;
        out.rollBack(objectCount, size);
        return false;
    };
    // The sheet's page as it stands, so its fonts and text maps stay; one
    // this reader cannot follow is redrawn first.
    bool placed = place(pdf);
    if (!placed) {
        const auto redrawn = redrawnPage(pdf, width, height);
        placed = redrawn && place(*redrawn);
    }
    if (!placed) return false;
    ++pages_;
    return true;
}

std::optional<std::string> PdfDocumentBuilder::finish() {
    if (finished_ || pages_ == 0) return std::nullopt;
    finished_ = true;
    Output& out = *output_;
    std::string kids;
    for (int page : out.pages) kids += std::to_string(page) + " 0 R ";
    out.writeAt(1, "<</Type /Catalog /Pages 2 0 R>>");
    out.writeAt(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(out.pages.size()) + ">>");
    out.bytes.replace(5, 3, out.version);
    const std::size_t table = out.bytes.size();
    out.bytes += "xref\n0 " + std::to_string(out.offsets.size()) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t i = 1; i < out.offsets.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", out.offsets[i]);
        out.bytes += entry;
    }
    out.bytes += "trailer\n<</Size " + std::to_string(out.offsets.size()) + " /Root 1 0 R>>\nstartxref\n" +
                 std::to_string(table) + "\n%%EOF\n";
    std::string bytes = std::move(out.bytes);
    output_.reset();
    return bytes;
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
