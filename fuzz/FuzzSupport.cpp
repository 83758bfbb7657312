/*
 * Gives the fuzz targets their shared engine, scratch folder, failure report and text conversions.
 * The engine and the folder are function-local statics, built on first call and destroyed at
 * normal exit. A finding ends in abort, which runs no static destructors, so the scratch folder
 * then stays on disk. Both text helpers repair the UTF-8 before ICU converts it.
 */
#include "fuzz/FuzzSupport.h"

#include "core/base/Text.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreResourceBundle.h"

#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace corvelane::fuzz {

namespace {

// Control bytes as \xNN, so a detail holding NUL or escape bytes stays one
// readable line of the log.
std::string printable(std::string_view text) {
    std::string out;
    // With a signed char, bytes from 0x80 up would be negative and pass the `< 0x20` test;
    // unsigned, they are copied unchanged and UTF-8 stays readable.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace

CoreEngine& fuzzEngine() {
    static CoreEngine engine(coreResourceBundle());
    return engine;
}

void finding(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "\n==== FUZZ FINDING: %s\n", printable(what).c_str());
    if (!detail.empty()) std::fprintf(stderr, "     %s\n", printable(detail).c_str());
    std::fflush(stderr);
    std::abort();
}

// The view borrows the caller's bytes and must not outlive them.
std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

namespace {

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvelane-fuzz-XXXXXX";
        // mkdtemp replaces the six X in place, so `pattern` must be writable and holds the real
        // folder name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // Failure is reported through the error code, since an exception leaving a destructor
        // would terminate the process.
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& scratchFolder() {
    static ScratchFolder folder;
    return folder.path;
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails late, as on a full disk, still shows in
    // the stream state tested next.
    out.close();
    if (!out) finding("scratch file could not be written", path);
}

std::u16string utf16(std::string_view utf8) {
    const std::string repaired = repairUTF8(utf8);
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(repaired.data(), static_cast<int32_t>(repaired.size())));
    // The length counts UTF-16 units, so U+1F600 gives 2. The units are copied because the buffer
    // belongs to `text`, which ends with this call.
    return std::u16string(reinterpret_cast<const char16_t*>(text.getBuffer()), static_cast<std::size_t>(text.length()));
}

namespace {

bool isScriptWhiteSpace(UChar32 c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string scriptTrimmed(std::string_view utf8) {
    const std::string repaired = repairUTF8(utf8);
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(repaired.data(), static_cast<int32_t>(repaired.size())));
    // Both ends are UTF-16 indices moved by whole code points, so a surrogate pair is not split.
    // For U+FEFF, "a", space, `start` goes to 1 and `end` from 3 to 2, leaving "a"; text of white
    // space alone ends with both equal and gives an empty string.
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && isScriptWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start && isScriptWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) end = text.moveIndex32(end, -1);
    std::string out;
    // The temporary substring refers to the buffer of `text` without copying it, so it is used up
    // within this statement.
    text.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

}  // namespace corvelane::fuzz
