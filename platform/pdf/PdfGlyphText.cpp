/*
 * Searches the PDF's raw bytes for /ToUnicode references and goes from each one to its font
 * descriptor, the font's PostScript name and the decoded map. The name selects a table of
 * characters that share a glyph in that font, and counts in the printed text decide between them.
 * A helper that cannot read its input gives nothing, and that font, or the whole PDF, then stays
 * as it was. Changed maps are gathered by object number and appended in one step at the end, so
 * views into the bytes hold until then. The glyph tables are the shared state: a process-wide
 * cache behind a mutex.
 */
#include "platform/pdf/PdfGlyphText.h"

#include "base/Utf8.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvelane::platform {
namespace {

// ---- what a font draws with one glyph ------------------------------------

// For each code point whose glyph the font also gives other code points:
// all of those code points, in ascending order.
using SharedGlyphs = std::unordered_map<char32_t, std::shared_ptr<const std::vector<char32_t>>>;

// Inverts the font's character map, glyph to code points, and keeps the glyphs reached from two or
// more. A font with U+2F83 and U+81EA on one glyph gives two keys that point to the same vector
// {U+2F83, U+81EA}. A file that cannot be opened gives an empty table.
SharedGlyphs readSharedGlyphs(const std::string& file, int index) {
    SharedGlyphs shared;
    // Made on the first call and kept for the life of the process. FreeType needs calls that open
    // or close faces on one library to be serialized; the mutex in sharedGlyphsOf, the caller,
    // does that.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, file.c_str(), index, &face) != 0) return shared;
    std::map<FT_UInt, std::vector<char32_t>> byGlyph;
    FT_UInt glyph = 0;
    // FT_New_Face selects a Unicode character map where the font has one, so the codes are code
    // points. They come in ascending order, which gives each group its order, and a glyph of 0
    // marks the end of the map.
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
        byGlyph[glyph].push_back(static_cast<char32_t>(c));
    FT_Done_Face(face);
    for (auto& [id, points] : byGlyph) {
        if (points.size() < 2) continue;
        // The points are moved out of byGlyph, which is not read again. One vector serves every
        // member of the group, so a large font does not store a copy per character.
        auto group = std::make_shared<const std::vector<char32_t>>(std::move(points));
        for (char32_t c : *group) shared[c] = group;
    }
    return shared;
}

// The shared glyphs of the font with this PostScript name; empty when
// fontconfig does not know it. Read once per name.
const SharedGlyphs& sharedGlyphsOf(const std::string& postScriptName) {
    static std::mutex mutex;
    // References into this map are returned and used after the lock is released. That holds
    // because std::map nodes do not move on insertion and no entry is erased or changed once
    // stored.
    static std::map<std::string, SharedGlyphs> cache;
    // Held through the fontconfig lookup and the font read as well, so two threads asking for the
    // same new name do not both read the file.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto found = cache.find(postScriptName); found != cache.end()) return found->second;
    std::optional<std::pair<std::string, int>> location;
    if (FcPattern* pattern = FcPatternCreate()) {
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
            FcChar8* file = nullptr;
            int index = 0;
            // The first font listed is taken when several carry the name.
            if (fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FILE, 0, &file) == FcResultMatch) {
                // Collection files hold several faces, and the index says which one has this name.
                // It stays 0 when fontconfig gives none.
                FcPatternGetInteger(fonts->fonts[0], FC_INDEX, 0, &index);
                // The path is copied into a std::string here because `file` points into the font
                // set, which is destroyed next.
                location.emplace(reinterpret_cast<const char*>(file), index);
            }
            FcFontSetDestroy(fonts);
        }
        if (objects) FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    // A name that was not found is cached too, as an empty table, so fontconfig is not asked again
    // for it. A font installed later is therefore not seen by a running process.
    SharedGlyphs shared = location ? readSharedGlyphs(location->first, location->second) : SharedGlyphs{};
    return cache.emplace(postScriptName, std::move(shared)).first->second;
}

// ---- text -----------------------------------------------------------------

std::string utf8(const std::u32string& points) {
    std::string out;
    for (char32_t c : points) appendUTF8(out, c);
    return out;
}

// Counts matches that do not overlap: "aa" occurs once in "aaa", since the search resumes after
// the whole match.
std::size_t occurrences(std::string_view text, const std::string& needle) {
    // An empty needle matches at every position and would advance the search by 0, so the loop
    // below would not end.
    if (needle.empty()) return 0;
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

// The compatibility decomposition of `c` where it differs from `c` (ﬁ: "fi").
std::optional<std::u32string> compatibilityForm(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString decomposed;
    if (!nfkc->getDecomposition(static_cast<UChar32>(c), decomposed)) return std::nullopt;
    // The decomposition is composed again, so that canonical pairs do not count as a difference: é
    // comes apart into e and an accent, goes back to é here and is dropped by the comparison
    // below. ﬁ stays "fi".
    decomposed = nfkc->normalize(decomposed, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::u32string out;
    // Steps by code point, not by UTF-16 unit, so a character above U+FFFF comes out as one
    // element.
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1))
        out += static_cast<char32_t>(decomposed.char32At(i));
    if (out.empty() || out == std::u32string(1, c)) return std::nullopt;
    return out;
}

// What a glyph named `name` in a font sharing `shared` stands for in
// `printed`: the candidate found there most often (the name on a tie), or
// nothing when the name stays.
std::optional<std::u32string> printedName(char32_t name, const SharedGlyphs& shared, std::string_view printed) {
    // Sharing characters come first, in ascending order, then the compatibility form. One
    // character may be listed twice, as both; the second has no effect because a candidate must
    // beat the best count, not equal it.
    std::vector<std::u32string> candidates;
    if (auto group = shared.find(name); group != shared.end())
        for (char32_t c : *group->second)
            if (c != name) candidates.push_back(std::u32string(1, c));
    if (auto form = compatibilityForm(name)) candidates.push_back(*form);
    if (candidates.empty()) return std::nullopt;
    // The name's own count is the one to beat. With ⾃ found 0 times and 自 3 times, 自 is chosen;
    // with 2 and 2 the name stays. Between candidates with equal counts the earlier one wins.
    std::size_t best = occurrences(printed, utf8(std::u32string(1, name)));
    std::optional<std::u32string> chosen;
    for (const auto& candidate : candidates) {
        const std::size_t count = occurrences(printed, utf8(candidate));
        if (count > best) {
            best = count;
            chosen = candidate;
        }
    }
    return chosen;
}

// ---- the PDF's objects ----------------------------------------------------

// The text of object `number` from "obj" to "endobj", or nothing.
std::optional<std::string_view> objectBody(std::string_view pdf, unsigned number) {
    // Objects are looked for with generation 0, the same generation that `reference` accepts and
    // the update writes.
    const std::string head = std::to_string(number) + " 0 obj";
    for (std::size_t at = pdf.find(head); at != std::string_view::npos; at = pdf.find(head, at + 1)) {
        // Rejects a match inside a longer number: a search for "2 0 obj" also hits "12 0 obj",
        // where the byte before is '1'.
        if (at > 0 && pdf[at - 1] != '\n' && pdf[at - 1] != '\r' && pdf[at - 1] != ' ') continue;
        const std::size_t start = at + head.size();
        const std::size_t end = pdf.find("endobj", start);
        if (end == std::string_view::npos) return std::nullopt;
        return pdf.substr(start, end - start);
    }
    return std::nullopt;
}

// Reads the number after the first `key` in the text: "/ToUnicode 12 0 R" gives 12. An opening
// bracket is skipped, so "/DescendantFonts [7 0 R]" gives 7, the first element. A direct value
// such as "<<", or a generation other than 0, gives nothing, and later occurrences of the key are
// not tried.
std::optional<unsigned> reference(std::string_view dictionary, std::string_view key) {
    const std::size_t at = dictionary.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    unsigned number = 0;
    std::size_t i = at + key.size();
    while (i < dictionary.size() && (dictionary[i] == ' ' || dictionary[i] == '[' || dictionary[i] == '\n')) ++i;
    const std::size_t digits = i;
    while (i < dictionary.size() && dictionary[i] >= '0' && dictionary[i] <= '9')
        number = number * 10 + static_cast<unsigned>(dictionary[i++] - '0');
    if (i == digits || dictionary.substr(i, 4) != " 0 R") return std::nullopt;
    return number;
}

// The PostScript name in a font descriptor, without a subset tag.
std::optional<std::string> fontName(std::string_view descriptor) {
    const std::size_t at = descriptor.find("/FontName /");
    if (at == std::string_view::npos) return std::nullopt;
    // 11 is the length of "/FontName /", so the name starts after its slash. It ends at white
    // space, another slash or a closing bracket.
    std::size_t end = at + 11;
    while (end < descriptor.size() && descriptor[end] > ' ' && descriptor[end] != '/' && descriptor[end] != '>') ++end;
    std::string name(descriptor.substr(at + 11, end - at - 11));
    // An embedded subset is named like "ABCDEF+SomeFont", while fontconfig lists the installed
    // font as "SomeFont". The tag is six capitals and a plus sign; the size test makes sure that
    // something is left after the cut.
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.erase(0, 7);
    if (name.empty()) return std::nullopt;
    return name;
}

// The decoded data of a stream object with a direct length.
std::optional<std::string> streamData(std::string_view body) {
    const std::size_t lengthAt = body.find("/Length ");
    const std::size_t streamAt = body.find("stream");
    if (lengthAt == std::string_view::npos || streamAt == std::string_view::npos || lengthAt > streamAt) return std::nullopt;
    const std::size_t length = std::strtoul(std::string(body.substr(lengthAt + 8, 20)).c_str(), nullptr, 10);
    // Skips the six letters of "stream" and the line end after them, CR LF or LF. The data starts
    // on the next byte, and one byte off would make inflate fail.
    std::size_t data = streamAt + 6;
    if (data < body.size() && body[data] == '\r') ++data;
    if (data < body.size() && body[data] == '\n') ++data;
    if (data + length > body.size()) return std::nullopt;
    const std::string_view raw = body.substr(data, length);
    // The filter is looked for before the "stream" keyword, since the data itself could hold the
    // same letters. Unfiltered data is returned as it is; a filter other than Flate gives nothing.
    if (body.substr(0, streamAt).find("/Filter") == std::string_view::npos) return std::string(raw);
    if (body.substr(0, streamAt).find("/FlateDecode") == std::string_view::npos) return std::nullopt;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    // zlib declares its input pointer as non-const, but inflate does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    std::string out;
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        // inflate leaves in avail_out the space it did not use, so the difference is what this
        // round produced.
        out.append(buffer, sizeof buffer - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // data ended without its end marker
    }
    inflateEnd(&z);
    // Data that stops early still gives the part decoded so far, and parseUnicodeMap then decides
    // whether it is usable. Corrupt data gives nothing.
    if (status != Z_STREAM_END && status != Z_BUF_ERROR) return std::nullopt;
    return out;
}

// ---- ToUnicode maps -------------------------------------------------------

struct Mapping {
    std::string code;  // the source code's hex digits, as written
    std::u32string text;
};

// A map with its ranges expanded to one mapping per code, so that each can be renamed alone. The
// code space is kept as text and written back unchanged, because it fixes how many bytes a code
// has.
struct UnicodeMap {
    std::string codeSpace;  // "n begincodespacerange ... endcodespacerange"
    std::vector<Mapping> mappings;
};

// Decodes the target of a mapping, four hex digits per UTF-16 unit: "00660069" gives "fi". An
// empty string, a length that is not a multiple of four or a digit that is not hex gives nothing.
std::optional<std::u32string> utf16Hex(std::string_view hex) {
    if (hex.size() % 4 != 0 || hex.empty()) return std::nullopt;
    std::vector<char16_t> units;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        char* end = nullptr;
        const std::string part(hex.substr(i, 4));
        units.push_back(static_cast<char16_t>(std::strtoul(part.c_str(), &end, 16)));
        if (end != part.c_str() + 4) return std::nullopt;
    }
    std::u32string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A
            // surrogate without its partner goes to the branch below and is kept as it stands.
            out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            out += u;
        }
    }
    return out;
}

// The inverse of utf16Hex: U+1F600 less 0x10000 is 0xF600, whose upper bits give D83D and whose
// lower ten give DE00.
std::string hex16(const std::u32string& text) {
    std::string out;
    char buffer[8];
    const auto unit = [&](unsigned value) {
        std::snprintf(buffer, sizeof buffer, "%04X", value);
        out += buffer;
    };
    for (char32_t c : text) {
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(static_cast<unsigned>(c));
        }
    }
    return out;
}

// The hex strings and brackets of a CMap section, in order.
std::vector<std::string> tokens(std::string_view section) {
    std::vector<std::string> out;
    // Text outside the angle brackets is passed over, so the section may start with its own
    // keyword. Hex strings lose their brackets: "<0003> <0020>" gives "0003" and "0020". An
    // unclosed one ends the scan.
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (section[i] == '<') {
            const std::size_t end = section.find('>', i);
            if (end == std::string_view::npos) break;
            out.emplace_back(section.substr(i + 1, end - i - 1));
            i = end;
        } else if (section[i] == '[' || section[i] == ']') {
            out.emplace_back(1, section[i]);
        }
    }
    return out;
}

// One entry that cannot be read gives up the whole map. The map is later written out anew from
// these mappings, so an entry skipped here would lose its text in the PDF.
std::optional<UnicodeMap> parseUnicodeMap(std::string_view cmap) {
    UnicodeMap map;
    const std::size_t spaceEnd = cmap.find("endcodespacerange");
    const std::size_t spaceStart = cmap.rfind('\n', cmap.find("begincodespacerange"));
    if (spaceEnd == std::string_view::npos || spaceStart == std::string_view::npos || spaceStart > spaceEnd)
        return std::nullopt;
    // Starts at the beginning of the line, to take in the count before the keyword; 17 is the
    // length of "endcodespacerange".
    map.codeSpace = std::string(cmap.substr(spaceStart + 1, spaceEnd + 17 - spaceStart - 1));
    for (std::size_t at = cmap.find("beginbfchar"); at != std::string_view::npos; at = cmap.find("beginbfchar", at + 1)) {
        const std::size_t end = cmap.find("endbfchar", at);
        if (end == std::string_view::npos) return std::nullopt;
        const auto parts = tokens(cmap.substr(at, end - at));
        if (parts.size() % 2 != 0) return std::nullopt;
        for (std::size_t i = 0; i < parts.size(); i += 2) {
            auto text = utf16Hex(parts[i + 1]);
            if (!text) return std::nullopt;
            map.mappings.push_back({parts[i], *text});
        }
    }
    for (std::size_t at = cmap.find("beginbfrange"); at != std::string_view::npos; at = cmap.find("beginbfrange", at + 1)) {
        const std::size_t end = cmap.find("endbfrange", at);
        if (end == std::string_view::npos) return std::nullopt;
        const auto parts = tokens(cmap.substr(at, end - at));
        // `i` is advanced in the body, because an entry takes three tokens in the plain form and
        // more when its targets are listed in brackets.
        for (std::size_t i = 0; i + 2 < parts.size();) {
            const std::string& low = parts[i];
            const unsigned long first = std::strtoul(low.c_str(), nullptr, 16);
            const unsigned long last = std::strtoul(parts[i + 1].c_str(), nullptr, 16);
            // Refuses reversed ranges and bounds the expansion to 65536 mappings per range,
            // whatever the file claims.
            if (last < first || last - first > 0xFFFF) return std::nullopt;
            // Pads to the width of the range's first code: after <0041> the next is "0042", not
            // "42". A shorter string would be a code of fewer bytes and no longer match the code
            // space.
            const auto code = [&](unsigned long value) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "%0*lX", static_cast<int>(low.size()), value);
                return std::string(buffer);
            };
            if (parts[i + 2] == "[") {
                std::size_t j = i + 3;
                // The bracketed form lists one target per code. Too few targets fail inside the
                // loop, too many fail at the check for the closing bracket.
                for (unsigned long value = first; value <= last; ++value, ++j) {
                    if (j >= parts.size() || parts[j] == "]") return std::nullopt;
                    auto text = utf16Hex(parts[j]);
                    if (!text) return std::nullopt;
                    map.mappings.push_back({code(value), *text});
                }
                if (j >= parts.size() || parts[j] != "]") return std::nullopt;
                i = j + 1;
            } else {
                auto text = utf16Hex(parts[i + 2]);
                if (!text || text->empty()) return std::nullopt;
                for (unsigned long value = first; value <= last; ++value) {
                    std::u32string each = *text;
                    // Only the last code point counts up through the range: <0041> <0043> <0061>
                    // maps the three codes to a, b and c.
                    each.back() += static_cast<char32_t>(value - first);
                    map.mappings.push_back({code(value), each});
                }
                i += 3;
            }
        }
    }
    return map;
}

// Writes every mapping as a single character entry, also those read from ranges, since renaming
// can break the run that a range needs.
std::string writeUnicodeMap(const UnicodeMap& map) {
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<< /Registry (Adobe)\n"
        "/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
    out += map.codeSpace + "\n";
    // A CMap section may hold at most 100 entries, so 250 mappings become sections of 100, 100 and
    // 50.
    for (std::size_t i = 0; i < map.mappings.size(); i += 100) {
        const std::size_t count = std::min<std::size_t>(100, map.mappings.size() - i);
        out += std::to_string(count) + " beginbfchar\n";
        for (std::size_t j = i; j < i + count; ++j)
            out += "<" + map.mappings[j].code + "> <" + hex16(map.mappings[j].text) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The trailer dictionary's entries (without the brackets) and the offset of
// the last cross-reference section.
struct Trailer {
    std::string entries;
    std::size_t startXref = 0;
};

// Looks from the end of the file, where the trailer in force stands. A file without the "trailer"
// keyword, such as one with just cross-reference streams, gives nothing.
std::optional<Trailer> lastTrailer(std::string_view pdf) {
    const std::size_t trailerAt = pdf.rfind("trailer");
    const std::size_t startAt = pdf.rfind("startxref");
    if (trailerAt == std::string_view::npos || startAt == std::string_view::npos || startAt < trailerAt)
        return std::nullopt;
    const std::size_t open = pdf.find("<<", trailerAt);
    // The last closing brackets before startxref are the trailer's own, so dictionaries nested in
    // it stay whole.
    const std::size_t close = pdf.rfind(">>", startAt);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Trailer trailer;
    trailer.entries = std::string(pdf.substr(open + 2, close - open - 2));
    // The update adds its own /Prev to these entries, and a second one would make the key
    // ambiguous.
    if (trailer.entries.find("/Prev") != std::string::npos || trailer.entries.find("/Encrypt") != std::string::npos)
        return std::nullopt;  // already updated or encrypted: not a sheet as the printer writes it
    trailer.startXref = std::strtoul(std::string(pdf.substr(startAt + 9, 24)).c_str(), nullptr, 10);
    // 0 also stands for a number that could not be read. An offset beyond the file cannot be a
    // table to point back to.
    if (trailer.startXref == 0 || trailer.startXref >= pdf.size()) return std::nullopt;
    return trailer;
}

}  // namespace

std::string nameGlyphsAsPrinted(std::string pdf, std::string_view printedText) {
    std::map<unsigned, std::string> replaced;  // object number -> new ToUnicode map
    // A view into `pdf`, which is not modified until the update is appended in the last step.
    // Appending can move the buffer, so neither `bytes` nor a view taken from it may be used after
    // that.
    const std::string_view bytes(pdf);
    for (std::size_t at = bytes.find("/ToUnicode "); at != std::string_view::npos;
         at = bytes.find("/ToUnicode ", at + 1)) {
        // Fonts can share one map. Once it has been replaced, later fonts skip it, so the first
        // font that changes it decides; while it is unchanged, each font gets its try.
        const auto mapNumber = reference(bytes.substr(at), "/ToUnicode");
        if (!mapNumber || replaced.count(*mapNumber)) continue;
        // The font dictionary around the reference, and its descriptor (a
        // composite font keeps it in its descendant).
        const std::size_t dictStart = bytes.rfind(" 0 obj", at);
        // The nearest " 0 obj" before the reference and the nearest "endobj" after it bound the
        // object that holds the font dictionary.
        const std::size_t dictEnd = bytes.find("endobj", at);
        if (dictStart == std::string_view::npos || dictEnd == std::string_view::npos) continue;
        const std::string_view font = bytes.substr(dictStart, dictEnd - dictStart);
        auto descriptorNumber = reference(font, "/FontDescriptor");
        if (!descriptorNumber) {
            const auto descendant = reference(font, "/DescendantFonts");
            const auto descendantBody = descendant ? objectBody(bytes, *descendant) : std::nullopt;
            if (descendantBody) descriptorNumber = reference(*descendantBody, "/FontDescriptor");
        }
        const auto descriptor = descriptorNumber ? objectBody(bytes, *descriptorNumber) : std::nullopt;
        const auto name = descriptor ? fontName(*descriptor) : std::nullopt;
        if (!name) continue;
        const auto mapBody = objectBody(bytes, *mapNumber);
        const auto cmap = mapBody ? streamData(*mapBody) : std::nullopt;
        auto map = cmap ? parseUnicodeMap(*cmap) : std::nullopt;
        if (!map) continue;

        const SharedGlyphs& shared = sharedGlyphsOf(*name);
        bool changed = false;
        for (Mapping& mapping : map->mappings) {
            // A glyph already named by several characters, such as a ligature that reads "fi",
            // keeps its text.
            if (mapping.text.size() != 1) continue;
            if (auto better = printedName(mapping.text[0], shared, printedText)) {
                mapping.text = *better;
                changed = true;
            }
        }
        if (changed) replaced[*mapNumber] = writeUnicodeMap(*map);
    }
    if (replaced.empty()) return pdf;
    const auto trailer = lastTrailer(bytes);
    if (!trailer) return pdf;

    // An incremental update: the new objects, a cross-reference section for
    // them and a trailer that points back to the printer's own.
    std::string update = pdf.back() == '\n' ? "" : "\n";
    // Follows the order of `replaced`, ascending by object number.
    std::vector<std::pair<unsigned, std::size_t>> offsets;
    for (const auto& [number, map] : replaced) {
        // Taken before the object is added, so it is the position of its first byte in the
        // finished file, counting the newline that may open the update.
        offsets.emplace_back(number, pdf.size() + update.size());
        update += std::to_string(number) + " 0 obj\n<</Length " + std::to_string(map.size()) + ">> stream\n" + map +
                  "endstream\nendobj\n";
    }
    const std::size_t xrefAt = pdf.size() + update.size();
    update += "xref\n";
    char entry[32];
    for (const auto& [number, offset] : offsets) {
        // A table entry must be exactly 20 bytes, since readers compute its position: 10 + 1 + 5 +
        // 1 + 1 and the two bytes of space and newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        // Each object gets a subsection of its own ("12 1"), so the numbers need not follow one
        // another.
        update += std::to_string(number) + " 1\n" + entry;
    }
    // The old entries stay valid because the update reuses existing object numbers: the root is
    // the same, and a /Size among them still covers every object. Readers take the newest section
    // first, so the new maps hide the old ones, and reach the rest through /Prev.
    update += "trailer\n<<" + trailer->entries + "\n/Prev " + std::to_string(trailer->startXref) + ">>\nstartxref\n" +
              std::to_string(xrefAt) + "\n%%EOF\n";
    pdf += update;
    return pdf;
}

}  // namespace corvelane::platform
