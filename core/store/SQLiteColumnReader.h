// The one way values come out of SQLite, shared by statement columns (the
// store's and the older-version reader's) and the arguments of the SQL
// functions the store registers: text is UTF-8 with each ill-formed sequence
// replaced by U+FFFD; NULL reads as "" or 0 where a value is required and as
// absent where it is optional; integers are read as 64 bits.
//
// `Source` derives from SQLiteColumnReader<Source> and supplies the raw reads
// (columnIsNull, columnBytes, columnInt64, columnDouble). Same thread rules as
// the source it reads.
#pragma once

#include "core/base/Text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

template <class Source>
class SQLiteColumnReader {
public:
    bool isNull(int index) const { return source().columnIsNull(index); }

    std::string text(int index) const {
        const std::optional<std::string_view> bytes = source().columnBytes(index);
        return bytes ? repairUTF8(*bytes) : std::string();
    }
    // The column's bytes, uncopied, when text() would return them unchanged
    // ("" for NULL); absent when they need repair. Valid until the next step.
    std::optional<std::string_view> wellFormedText(int index) const {
        const std::optional<std::string_view> bytes = source().columnBytes(index);
        if (!bytes) return std::string_view();
        if (!isValidUTF8(*bytes)) return std::nullopt;
        return bytes;
    }
    std::optional<std::string> optionalText(int index) const {
        if (isNull(index)) return std::nullopt;
        return text(index);
    }

    // The same two reads into strings the caller keeps: a reader that goes
    // over many rows reuses their storage instead of allocating per row.
    void readText(int index, std::string& out) const {
        const std::optional<std::string_view> bytes = source().columnBytes(index);
        if (!bytes) {
            out.clear();
        } else if (isValidUTF8(*bytes)) {
            out.assign(bytes->data(), bytes->size());
        } else {
            out = repairUTF8(*bytes);
        }
    }
    void readOptionalText(int index, std::optional<std::string>& out) const {
        if (isNull(index)) {
            out.reset();
            return;
        }
        if (!out) out.emplace();
        readText(index, *out);
    }

    std::int64_t int64(int index) const { return source().columnInt64(index); }
    std::optional<std::int64_t> optionalInt64(int index) const {
        if (isNull(index)) return std::nullopt;
        return int64(index);
    }

    double real(int index) const { return source().columnDouble(index); }
    std::optional<double> optionalDouble(int index) const {
        if (isNull(index)) return std::nullopt;
        return real(index);
    }

private:
    const Source& source() const { return static_cast<const Source&>(*this); }
};

}  // namespace corvelane
