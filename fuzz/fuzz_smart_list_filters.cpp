// Any bytes as a smart list's stored criteria text. Promises: the strict
// reader takes the text whole or not at all, and what it takes survives the
// writer unchanged; the row reader never fails on such a row, keeps the
// (repaired) text as the list's raw criteria and reads the same filters as
// the strict reader, or empty ones; and the matcher honours its own rules:
// an excluded task never matches, a list without criteria takes every other
// task, what all criteria take one criterion takes too, and a task built to
// meet every criterion matches.
#include "core/services/SmartListMatcher.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SmartListFilters.h"
#include "core/base/Text.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

const char* const kWorkspace = "ws_fuzz";

SQLiteTaskStore& store() {
    static auto* const opened = [] {
        auto* made = new SQLiteTaskStore(":memory:");
        made->ensureWorkspace(kWorkspace, "2026-03-14T08:00:00Z");
        return made;
    }();
    return *opened;
}

void checkWriterRoundTrip(const SmartListFilters& filters) {
    const std::string written = smartListFiltersJSON(filters);
    fuzz::check((written == "{}") == filters.isEmpty(), "writer's empty document disagrees with isEmpty", written);
    const auto again = readSmartListFilters(written);
    fuzz::check(again.has_value() && *again == filters, "filters changed through the writer", written);
}

void checkRowReader(std::string_view stored, SmartListOperator op) {
    SQLiteDatabase& db = StoreConnection::of(store());
    db.run("insert into smart_lists(id, workspace_id, name, filters_json, operator, created_at, updated_at) "
           "values('sml_fuzz', ?, 'fuzz', ?, ?, '2026-03-14T08:00:00Z', '2026-03-14T08:00:00Z');",
           {kWorkspace, std::string(stored), toRawValue(op)});
    const std::vector<SmartListRecord> lists = store().listSmartLists(kWorkspace, true);
    db.run("delete from smart_lists;");
    fuzz::check(lists.size() == 1, "the stored list is not read back");
    const SmartListRecord& list = lists[0];
    const std::string repaired = repairUTF8(stored);
    fuzz::check(list.filtersRaw == repaired, "raw criteria text not kept");
    fuzz::check(list.effectiveFiltersJSON() == repaired, "stored criteria text not passed on byte for byte");
    fuzz::check(list.filters == readSmartListFilters(repaired).value_or(SmartListFilters{}),
                "row reader's filters differ from the strict reader's");
    fuzz::check(list.op == op, "operator not read back");
}

bool excludes(const SmartListFilters& filters, const std::string& id) {
    return std::any_of(filters.excludeTaskIds.begin(), filters.excludeTaskIds.end(),
                       [&](const std::string& excluded) { return unicodeEquals(excluded, id); });
}

bool hasCriteria(const SmartListFilters& filters) {
    return filters.status || filters.dueBefore || filters.dueAfter || filters.text || filters.priority ||
           filters.tag || filters.source;
}

// A task meeting every criterion in force, when the criteria allow one.
std::optional<TaskRecord> satisfyingTask(const SmartListFilters& filters) {
    TaskRecord task;
    task.id = "tsk_satisfying";
    task.title = "satisfying";
    task.source = "local";
    if (excludes(filters, task.id)) return std::nullopt;
    if (filters.status) {
        if (*filters.status == "completed") task.status = TaskStatus::completed;
        else if (*filters.status != "open") return std::nullopt;
    }
    if (filters.text) {
        if (filters.text->empty()) return std::nullopt;  // the empty text is found nowhere
        task.title = *filters.text;
    }
    if (filters.priority && *filters.priority != "none") task.priority = *filters.priority;
    if (filters.source) task.source = *filters.source;
    if (filters.dueBefore && filters.dueAfter && nfc(*filters.dueAfter) > nfc(*filters.dueBefore)) {
        return std::nullopt;
    }
    if (filters.dueBefore) task.dueAt = *filters.dueBefore;
    else if (filters.dueAfter) task.dueAt = *filters.dueAfter;
    return task;
}

void checkMatcher(const SmartListFilters& filters, const std::string& extraId) {
    std::set<std::string> tags{"work"};
    if (filters.tag) tags.insert(*filters.tag);

    std::vector<TaskRecord> tasks;
    TaskRecord plain;
    plain.id = "tsk_plain";
    plain.title = "Plain task";
    plain.source = "local";
    tasks.push_back(plain);
    TaskRecord other = plain;
    other.id = extraId;
    other.status = TaskStatus::completed;
    other.priority = "high";
    other.dueAt = "2026-03-20";
    other.description = filters.text.value_or("described");
    tasks.push_back(other);
    if (!filters.excludeTaskIds.empty()) {
        TaskRecord excluded = plain;
        excluded.id = filters.excludeTaskIds.front();
        tasks.push_back(excluded);
    }
    const auto satisfying = satisfyingTask(filters);
    if (satisfying) tasks.push_back(*satisfying);

    for (const TaskRecord& task : tasks) {
        const bool all = SmartListMatcher::matches(task, filters, tags, SmartListOperator::and_);
        const bool any = SmartListMatcher::matches(task, filters, tags, SmartListOperator::or_);
        if (excludes(filters, task.id)) {
            fuzz::check(!all && !any, "an excluded task matched", task.id);
            continue;
        }
        if (!hasCriteria(filters)) fuzz::check(all && any, "a list without criteria refused a task", task.id);
        fuzz::check(!all || any, "a task met every criterion but none of them", task.id);
    }
    if (satisfying) {
        fuzz::check(SmartListMatcher::matches(*satisfying, filters, tags, SmartListOperator::and_),
                    "a task built to meet every criterion did not match");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytesOf(data, size);
    const std::optional<SmartListFilters> filters = readSmartListFilters(text);
    if (filters) {
        // Taken whole: the text was a JSON object.
        const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        fuzz::check(!document.is_discarded() && document.is_object(), "filters read from a text that is no object");
        checkWriterRoundTrip(*filters);
        checkMatcher(*filters, "tsk_" + std::to_string(size));
    }
    checkRowReader(text, size % 2 ? SmartListOperator::or_ : SmartListOperator::and_);
    return 0;
}
