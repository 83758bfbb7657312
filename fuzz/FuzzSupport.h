// What every fuzz target shares: how a broken promise is reported (a
// finding), a scratch folder of the process for files a target must hand
// over by path, and small text helpers for checking results.
//
// A finding prints what was promised and what happened, then aborts, so
// libFuzzer keeps the input as a crash artifact just as for a sanitizer
// report. Errors a reader is allowed to throw are not findings; each target
// says which those are. One fuzzing thread per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvelane {
class CoreEngine;
}

namespace corvelane::fuzz {

// The fuzzing process's core engine over the build tree's resource bundle,
// made on first use (libFuzzer owns `main`) and joined when the process ends.
CoreEngine& fuzzEngine();

[[noreturn]] void finding(std::string_view what, std::string_view detail = {});

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds) finding(what, detail);
}

std::string_view bytesOf(const std::uint8_t* data, std::size_t size);

// A folder of this process under $TMPDIR (else /tmp), made on first use and
// removed when the process exits normally.
const std::string& scratchFolder();

// Writes the bytes to the file, replacing it whole.
void writeFile(const std::string& path, std::string_view bytes);

// The text in UTF-16 code units, ill-formed UTF-8 read as U+FFFD.
std::u16string utf16(std::string_view utf8);

// The text without leading and trailing white space as the engine script's
// String.prototype.trim sees it (its set differs from Unicode White_Space:
// U+FEFF is in it, U+0085 is not).
std::string scriptTrimmed(std::string_view utf8);

}  // namespace corvelane::fuzz
