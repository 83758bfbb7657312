// Any bytes through the script-literal quoting. Promises: the literal is
// one double-quoted, valid UTF-8 string with no raw control character and
// no raw U+2028 or U+2029; read back, as JSON and by the engine's own
// script parser, it is the input with each ill-formed UTF-8 sequence as
// U+FFFD, nothing more and nothing less.
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreEngineError.h"
#include "core/engine/JsQuoted.h"
#include "core/base/Text.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

using namespace corvelane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytesOf(data, size);
    const std::string quoted = jsQuoted(text);
    const std::string expected = repairUTF8(text);

    fuzz::check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"', "literal is not double-quoted",
                quoted);
    fuzz::check(isValidUTF8(quoted), "literal is not valid UTF-8");
    for (unsigned char c : quoted) fuzz::check(c >= 0x20, "raw control character in literal", quoted);
    fuzz::check(quoted.find("\xE2\x80\xA8") == std::string::npos && quoted.find("\xE2\x80\xA9") == std::string::npos,
                "raw line or paragraph separator in literal", quoted);

    // Every escape used is also a JSON escape, so JSON must read it back.
    const nlohmann::json asJSON = nlohmann::json::parse(quoted, nullptr, false);
    fuzz::check(asJSON.is_string() && asJSON.get<std::string>() == expected, "literal does not read back as JSON",
                quoted);

    nlohmann::json throughScript;
    try {
        throughScript = fuzz::fuzzEngine().evaluate("JSON.stringify({ ok: true, data: " + quoted + " })");
    } catch (const CoreEngineError& error) {
        fuzz::finding("the engine refused a quoted literal", error.message() + " for " + quoted);
    }
    fuzz::check(throughScript.is_string() && throughScript.get<std::string>() == expected,
                "literal does not read back through the engine", quoted);
    return 0;
}
