#include "core/base/CanonicalObjectWriter.h"

#include "core/base/CanonicalJSON.h"

#include <stdexcept>

namespace corvelane {

CanonicalObjectWriter::CanonicalObjectWriter() {
    // Room for a typical row payload, so most objects never reallocate.
    out_.reserve(512);
    out_.push_back('{');
}

void CanonicalObjectWriter::key(std::string_view key) {
    // std::string_view compares bytes as unsigned, as nlohmann's std::map of
    // std::string keys orders them.
    if (!empty_ && key <= std::string_view(lastKey_)) {
        throw std::logic_error("JSON object keys out of order: " + std::string(key));
    }
    if (!empty_) out_.push_back(',');
    empty_ = false;
    lastKey_.assign(key);
    appendJSONQuoted(out_, key);
    out_.push_back(':');
}

void CanonicalObjectWriter::null(std::string_view name) {
    key(name);
    out_ += "null";
}

void CanonicalObjectWriter::text(std::string_view name, std::string_view value) {
    key(name);
    appendJSONQuoted(out_, value);
}

void CanonicalObjectWriter::text(std::string_view name, const std::optional<std::string>& value) {
    if (value) text(name, std::string_view(*value));
    else null(name);
}

void CanonicalObjectWriter::integer(std::string_view name, std::int64_t value) {
    key(name);
    out_ += std::to_string(value);
}

void CanonicalObjectWriter::integer(std::string_view name, const std::optional<std::int64_t>& value) {
    if (value) integer(name, *value);
    else null(name);
}

void CanonicalObjectWriter::number(std::string_view name, const std::optional<double>& value) {
    if (!value) return null(name);
    // Checked before the key is written, so a refused number leaves the
    // writer as it was.
    std::string digits;
    appendJSONNumber(digits, *value);
    key(name);
    out_ += digits;
}

std::string CanonicalObjectWriter::finish() {
    out_.push_back('}');
    std::string done = std::move(out_);
    out_.clear();
    out_.push_back('{');
    lastKey_.clear();
    empty_ = true;
    return done;
}

}  // namespace corvelane
