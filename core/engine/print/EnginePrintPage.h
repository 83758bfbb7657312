// The sheet documents that the engine script's pagination answers with: one
// EnginePrintPage per printed sheet, with its week columns, month cells, list
// entries or note lines. Plain values that own their texts; absent optional
// fields stay absent (never an empty stand-in), so a document read and written
// again keeps its shape. Any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

// One task or event entry on a sheet.
struct EnginePrintItem {
    std::string id;
    std::string title;
    std::string date;  // day key "yyyy-MM-dd"
    std::string time;  // empty: no time (an event then prints as all-day)
    std::optional<std::string> sortTime;
    bool done = false;
    bool event = false;
    std::optional<std::string> note;
    std::optional<std::vector<std::string>> noteSummaries;

    bool operator==(const EnginePrintItem&) const = default;
};

// One column of a week sheet.
struct EnginePrintDay {
    std::string date;
    std::vector<EnginePrintItem> items;
    std::int64_t overflow = 0;  // entries of the day that did not fit

    bool operator==(const EnginePrintDay&) const = default;
};

// One cell of a month sheet; a cell without a date is a filler outside the month.
struct EnginePrintCell {
    std::optional<std::string> date;
    std::vector<EnginePrintItem> items;
    std::int64_t overflow = 0;

    bool operator==(const EnginePrintCell&) const = default;
};

// One line of a note sheet: kind "task", "done", "event", "heading" or plain.
struct EnginePrintNoteLine {
    std::string kind;
    std::string text;

    bool operator==(const EnginePrintNoteLine&) const = default;
};

// One printed sheet; `kind` chooses which of the lists the sheet shows.
struct EnginePrintPage {
    std::string kind;
    std::optional<std::string> date;
    std::optional<std::vector<EnginePrintDay>> days;
    std::optional<std::vector<EnginePrintCell>> cells;
    std::optional<std::vector<EnginePrintItem>> items;
    std::optional<std::string> paper;
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::optional<std::vector<EnginePrintNoteLine>> lines;
    std::optional<std::int64_t> part;
    std::optional<std::int64_t> parts;

    bool operator==(const EnginePrintPage&) const = default;
};

// A reply that does not have the shape of the documents above. The text names
// the offending place, e.g. `data[2].days[0]: key "date" is missing`.
class EnginePrintDecodeError : public CorvelaneError {
public:
    explicit EnginePrintDecodeError(std::string message) : message_(std::move(message)) {}

    std::string describe() const override { return message_; }
    std::string caseName() const override { return "invalidDocument"; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Readers: keys not listed are ignored; a missing or null optional key reads
// as absent; a missing or null required key, or a value of the wrong type,
// throws EnginePrintDecodeError.
EnginePrintItem decodePrintItem(const nlohmann::json& value);
EnginePrintDay decodePrintDay(const nlohmann::json& value);
EnginePrintCell decodePrintCell(const nlohmann::json& value);
EnginePrintNoteLine decodePrintNoteLine(const nlohmann::json& value);
EnginePrintPage decodePrintPage(const nlohmann::json& value);
// The whole reply: a list of page objects, in sheet order.
std::vector<EnginePrintPage> decodePrintPages(const nlohmann::json& value);

// Writers: keys in declaration order, absent optional fields left out.
nlohmann::ordered_json encodePrintItem(const EnginePrintItem& item);
nlohmann::ordered_json encodePrintDay(const EnginePrintDay& day);
nlohmann::ordered_json encodePrintCell(const EnginePrintCell& cell);
nlohmann::ordered_json encodePrintNoteLine(const EnginePrintNoteLine& line);
nlohmann::ordered_json encodePrintPage(const EnginePrintPage& page);

}  // namespace corvelane
