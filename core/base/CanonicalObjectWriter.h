// Writes one JSON object straight into text, in exactly the form canonicalJSON
// gives the same nlohmann::json object, for writers that would otherwise
// build a map of keys only to serialise it (one per imported row, say).
//
// canonicalJSON sorts keys by their bytes; this writer cannot sort, so the
// caller names keys in that order and a key that is not greater than the one
// before throws std::logic_error: a wrong order can never pass as canonical
// text. A value object; any thread may use its own writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

class CanonicalObjectWriter {
public:
    CanonicalObjectWriter();

    void null(std::string_view key);
    void text(std::string_view key, std::string_view value);
    void text(std::string_view key, const std::string& value) { text(key, std::string_view(value)); }
    void text(std::string_view key, const std::optional<std::string>& value);
    void integer(std::string_view key, std::int64_t value);
    void integer(std::string_view key, const std::optional<std::int64_t>& value);
    void number(std::string_view key, const std::optional<double>& value);

    // The finished object; the writer then starts a new, empty one.
    std::string finish();

private:
    void key(std::string_view key);

    std::string out_;
    std::string lastKey_;
    bool empty_ = true;
};

}  // namespace corvelane
