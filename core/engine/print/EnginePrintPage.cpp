/*
 * Converts the engine's JSON reply into print-page values and such values back into JSON. Each
 * object is wrapped in an `ObjectReader` that carries its path; the read functions nest from page
 * to day or cell to item and extend the path at each list element, so an error thrown deep inside
 * already names its place. The first wrong value ends the whole decode, and no partial result
 * comes out. Encoding mirrors the nesting and leaves absent fields out, which decoding turns back
 * into absent ones.
 */
#include "core/engine/print/EnginePrintPage.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace corvelane {
namespace {

using nlohmann::json;

// Reads one object and remembers where it sits in the reply, so that a
// rejected reply says which value was wrong.
class ObjectReader {
public:
    ObjectReader(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        // Checked once here, so the key lookups in the other methods can rely on having an object.
        if (!value_.is_object()) fail("expected an object");
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw EnginePrintDecodeError((path_.empty() ? std::string("value") : path_) + ": " + what);
    }

    // Both `require` and the optional readers go through this lookup, so they agree on null
    // counting as absent. The returned pointer refers into the parsed JSON and is valid only while
    // that lives.
    const json* find(const char* key) const {
        auto it = value_.find(key);
        if (it == value_.end() || it->is_null()) return nullptr;
        return &*it;
    }

    const json& require(const char* key) const {
        const json* found = find(key);
        if (!found) fail(std::string("key \"") + key + "\" is missing");
        return *found;
    }

    // With an empty root path the result starts with a dot, e.g. `.items[0]` for the first entry
    // of a day decoded on its own.
    std::string path(const char* key) const { return path_ + "." + key; }

    std::string text(const char* key) const { return asText(require(key), key); }
    std::optional<std::string> optionalText(const char* key) const {
        const json* found = find(key);
        if (!found) return std::nullopt;
        return asText(*found, key);
    }

    bool boolean(const char* key) const {
        const json& v = require(key);
        if (!v.is_boolean()) fail(std::string("key \"") + key + "\" is not a boolean");
        return v.get<bool>();
    }

    std::int64_t integer(const char* key) const { return asInteger(require(key), key); }
    std::optional<std::int64_t> optionalInteger(const char* key) const {
        const json* found = find(key);
        if (!found) return std::nullopt;
        return asInteger(*found, key);
    }

    template <typename T, typename Decode>
    std::vector<T> list(const char* key, Decode decode) const {
        return asList<T>(require(key), key, decode);
    }
    template <typename T, typename Decode>
    std::optional<std::vector<T>> optionalList(const char* key, Decode decode) const {
        const json* found = find(key);
        if (!found) return std::nullopt;
        return asList<T>(*found, key, decode);
    }

private:
    std::string asText(const json& v, const char* key) const {
        if (!v.is_string()) fail(std::string("key \"") + key + "\" is not a text");
        return v.get<std::string>();
    }

    std::int64_t asInteger(const json& v, const char* key) const {
        if (v.is_number_integer()) {
            // The JSON library stores a parsed non-negative integer as unsigned, so
            // 9223372036854775808 has to be caught before the conversion below, which would turn
            // it negative.
            if (v.is_number_unsigned() &&
                v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                fail(std::string("key \"") + key + "\" does not fit a 64-bit integer");
            return v.get<std::int64_t>();
        }
        // A whole number written with a fraction part (3.0) still counts.
        if (v.is_number_float()) {
            double d = v.get<double>();
            // The bounds are -2^63, included, and 2^63, excluded: 2^63 is one more than the
            // largest `int64_t`, and casting an out-of-range double is undefined. So 3.0 gives 3,
            // while 3.5 and 1e19 fall through to the failure below.
            if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
                return static_cast<std::int64_t>(d);
        }
        fail(std::string("key \"") + key + "\" is not an integer");
    }

    // Hands each element to `decode` together with its own path: element 1 of `items` inside
    // `data[0]` gets `data[0].items[1]`. An exception from `decode` discards the elements read so
    // far. An empty array gives an empty list, which `optionalList` keeps distinct from an absent
    // one.
    template <typename T, typename Decode>
    std::vector<T> asList(const json& v, const char* key, Decode decode) const {
        if (!v.is_array()) fail(std::string("key \"") + key + "\" is not a list");
        std::vector<T> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            out.push_back(decode(v[i], path(key) + "[" + std::to_string(i) + "]"));
        return out;
    }

    // A reference, not a copy: the JSON must outlive the reader, which holds here because readers
    // are locals of one read function.
    const json& value_;
    std::string path_;
};

// Has the same signature as the read functions, so `asList` can use it for lists of plain strings;
// the path it receives already includes the index.
std::string decodeText(const json& v, const std::string& path) {
    if (!v.is_string()) throw EnginePrintDecodeError(path + ": expected a text");
    return v.get<std::string>();
}

// Fields are read in this order and the first bad one throws, so an entry with several bad values
// reports only the earliest. The texts' contents are not examined: an empty id or an ill-formed
// date is accepted.
EnginePrintItem readItem(const json& value, const std::string& path) {
    ObjectReader r(value, path);
    EnginePrintItem item;
    item.id = r.text("id");
    item.title = r.text("title");
    item.date = r.text("date");
    item.time = r.text("time");
    item.sortTime = r.optionalText("sortTime");
    item.done = r.boolean("done");
    item.event = r.boolean("event");
    item.note = r.optionalText("note");
    item.noteSummaries = r.optionalList<std::string>("noteSummaries", decodeText);
    return item;
}

EnginePrintDay readDay(const json& value, const std::string& path) {
    ObjectReader r(value, path);
    EnginePrintDay day;
    day.date = r.text("date");
    day.items = r.list<EnginePrintItem>("items", readItem);
    day.overflow = r.integer("overflow");
    return day;
}

// A filler cell may leave out its date but must still carry `items` and `overflow`.
EnginePrintCell readCell(const json& value, const std::string& path) {
    ObjectReader r(value, path);
    EnginePrintCell cell;
    cell.date = r.optionalText("date");
    cell.items = r.list<EnginePrintItem>("items", readItem);
    cell.overflow = r.integer("overflow");
    return cell;
}

EnginePrintNoteLine readNoteLine(const json& value, const std::string& path) {
    ObjectReader r(value, path);
    // Braced initialisation evaluates left to right, so a line that lacks both keys reports
    // `kind`.
    return EnginePrintNoteLine{r.text("kind"), r.text("text")};
}

// Only `kind` is required, and it is neither compared with known names nor matched against the
// lists: a `week` page without `days` decodes, with `days` absent.
EnginePrintPage readPage(const json& value, const std::string& path) {
    ObjectReader r(value, path);
    EnginePrintPage page;
    page.kind = r.text("kind");
    page.date = r.optionalText("date");
    page.days = r.optionalList<EnginePrintDay>("days", readDay);
    page.cells = r.optionalList<EnginePrintCell>("cells", readCell);
    page.items = r.optionalList<EnginePrintItem>("items", readItem);
    page.paper = r.optionalText("paper");
    page.id = r.optionalText("id");
    page.title = r.optionalText("title");
    page.lines = r.optionalList<EnginePrintNoteLine>("lines", readNoteLine);
    page.part = r.optionalInteger("part");
    page.parts = r.optionalInteger("parts");
    return page;
}

template <typename T, typename Encode>
nlohmann::ordered_json encodeList(const std::vector<T>& values, Encode encode) {
    // Starts as an explicit array because a default JSON value is null: an empty `items` would
    // then be written as null and rejected as missing when read again.
    auto out = nlohmann::ordered_json::array();
    for (const T& v : values) out.push_back(encode(v));
    return out;
}

}  // namespace

EnginePrintItem decodePrintItem(const json& value) { return readItem(value, ""); }
EnginePrintDay decodePrintDay(const json& value) { return readDay(value, ""); }
EnginePrintCell decodePrintCell(const json& value) { return readCell(value, ""); }
EnginePrintNoteLine decodePrintNoteLine(const json& value) { return readNoteLine(value, ""); }
EnginePrintPage decodePrintPage(const json& value) { return readPage(value, ""); }

std::vector<EnginePrintPage> decodePrintPages(const json& value) {
    // An empty array is valid and gives an empty vector.
    if (!value.is_array()) throw EnginePrintDecodeError("data: expected a list of pages");
    std::vector<EnginePrintPage> pages;
    pages.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) pages.push_back(readPage(value[i], "data[" + std::to_string(i) + "]"));
    return pages;
}

// `ordered_json` keeps keys in insertion order, so the order of the assignments here and in the
// writers below is the order in the output.
nlohmann::ordered_json encodePrintItem(const EnginePrintItem& item) {
    nlohmann::ordered_json out;
    out["id"] = item.id;
    out["title"] = item.title;
    out["date"] = item.date;
    out["time"] = item.time;
    if (item.sortTime) out["sortTime"] = *item.sortTime;
    out["done"] = item.done;
    out["event"] = item.event;
    if (item.note) out["note"] = *item.note;
    // A present but empty list is written as `[]`, so it does not come back as absent.
    if (item.noteSummaries) out["noteSummaries"] = *item.noteSummaries;
    return out;
}

nlohmann::ordered_json encodePrintDay(const EnginePrintDay& day) {
    nlohmann::ordered_json out;
    out["date"] = day.date;
    out["items"] = encodeList(day.items, encodePrintItem);
    out["overflow"] = day.overflow;
    return out;
}

nlohmann::ordered_json encodePrintCell(const EnginePrintCell& cell) {
    nlohmann::ordered_json out;
    if (cell.date) out["date"] = *cell.date;
    out["items"] = encodeList(cell.items, encodePrintItem);
    out["overflow"] = cell.overflow;
    return out;
}

nlohmann::ordered_json encodePrintNoteLine(const EnginePrintNoteLine& line) {
    nlohmann::ordered_json out;
    out["kind"] = line.kind;
    out["text"] = line.text;
    return out;
}

nlohmann::ordered_json encodePrintPage(const EnginePrintPage& page) {
    nlohmann::ordered_json out;
    out["kind"] = page.kind;
    if (page.date) out["date"] = *page.date;
    if (page.days) out["days"] = encodeList(*page.days, encodePrintDay);
    if (page.cells) out["cells"] = encodeList(*page.cells, encodePrintCell);
    if (page.items) out["items"] = encodeList(*page.items, encodePrintItem);
    if (page.paper) out["paper"] = *page.paper;
    if (page.id) out["id"] = *page.id;
    if (page.title) out["title"] = *page.title;
    if (page.lines) out["lines"] = encodeList(*page.lines, encodePrintNoteLine);
    if (page.part) out["part"] = *page.part;
    if (page.parts) out["parts"] = *page.parts;
    return out;
}

}  // namespace corvelane
