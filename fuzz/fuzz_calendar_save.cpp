// Any bytes as a calendar file, and saves of its items. Promises: the
// layout's ranges lie inside the bytes, in order, components inside their
// blocks; a save of an item (its title changed, a reminder completed or
// reopened, an event moved by an hour) is refused or changes nothing but the
// bytes of that item's components in its block, and the saved file reads
// back with the item once and its new title. Nothing throws.
#include "fuzz/FuzzSupport.h"
#include "platform/calendar/IcsCalendarFiles.h"
#include "platform/calendar/IcsItemSave.h"
#include "platform/calendar/IcsLayout.h"
#include "platform/calendar/IcsLock.h"
#include "platform/calendar/IcsTimes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace corvelane::platform;
using namespace corvelane::platform::ics;
using corvelane::fuzz::check;

namespace {

constexpr std::int64_t kNow = 1767225600;
constexpr int kSavesPerInput = 3;

void checkLayout(const IcsLayout& layout, std::size_t size) {
    std::size_t last = 0;
    for (const auto& block : layout.blocks) {
        check(block.begin >= last && block.begin < block.end && block.end <= size, "blocks lie in order in the bytes");
        for (const auto& span : block.properties) {
            check(span.begin >= block.begin && span.begin < span.end && span.end <= block.end,
                  "a block's lines lie inside it");
        }
        std::size_t previous = block.begin;
        for (const auto& component : block.components) {
            check(component.begin >= previous && component.begin < component.end && component.end <= block.end,
                  "components lie in order inside their block");
            previous = component.end;
        }
        last = block.end;
    }
}

bool samesItem(const IcsComponent& component, CalendarEntityKind kind, const std::string& uid) {
    return kindOf(component) == kind && component.hasUid && component.uid == uid;
}

// The saved item read from the saved bytes, as a fresh read would find it.
int titlesReadBack(std::string_view bytes, const CalendarItem& item) {
    int found = 0;
    const IcsLayout layout = scanLayout(bytes);
    for (const auto& block : layout.blocks) {
        for (const auto& component : block.components) {
            if (!samesItem(component, item.kind, item.id) || component.hasRecurrenceId) continue;
            const auto parse = parseItem(bytes, block, component);
            const auto read = parse ? itemFrom(parse->master, parse->overrides, item.kind, item.stamp) : std::nullopt;
            check(read.has_value(), "the saved item reads back");
            check(read->title == item.title, "the saved item reads back with its new title", read->title);
            ++found;
        }
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = corvelane::fuzz::bytesOf(data, size);
    auto lock = lockLibical();
    LocalTimeMemo localTimes;
    const IcsLayout layout = scanLayout(bytes);
    checkLayout(layout, size);

    int saves = 0;
    for (const auto& block : layout.blocks) {
        for (const auto& component : block.components) {
            const auto kind = kindOf(component);
            if (!kind || !component.hasUid || component.hasRecurrenceId) continue;
            const auto parse = parseItem(bytes, block, component);
            auto item = parse ? itemFrom(parse->master, parse->overrides, *kind, "stamp") : std::nullopt;
            if (!item) continue;
            item->title = "Fuzzed, title; with \\ and \xC3\xA9 " + std::string(40, 'x');
            if (*kind == CalendarEntityKind::reminder) {
                item->completed = !item->completed;
                item->completionDate = item->completed ? std::optional<std::int64_t>(kNow) : std::nullopt;
            } else if (item->start) {
                *item->start += 3600;
            }
            const auto saved = savedFileBytes(bytes, layout, *item, kNow);
            if (saved) {
                // The item's own components in its block bound what changed.
                std::size_t from = component.begin;
                std::size_t to = component.end;
                for (const auto& other : block.components) {
                    if (!samesItem(other, *kind, item->id)) continue;
                    from = std::min(from, other.begin);
                    to = std::max(to, other.end);
                }
                const std::size_t tail = size - to;
                check(saved->compare(0, from, bytes.substr(0, from)) == 0, "the bytes before the item stay");
                check(saved->size() >= from + tail && saved->compare(saved->size() - tail, tail, bytes.substr(to)) == 0,
                      "the bytes after the item stay");
                check(titlesReadBack(*saved, *item) == 1, "the saved file holds the item once");
            }
            if (++saves == kSavesPerInput) return 0;
        }
    }
    return 0;
}
