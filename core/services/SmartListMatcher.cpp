/*
 * Checks a task against a smart list by counting the criteria that are set and those that hold,
 * then letting the operator decide. Exclusions are tested first and stand outside that count. The
 * text helpers take a plain byte path for ASCII and go through NFC or ICU case folding otherwise.
 * The column list has to name each task field the matching reads, so the two functions must change
 * together.
 */
#include "core/services/SmartListMatcher.h"

#include "core/base/Text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace corvelane::SmartListMatcher {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

int textCompare(std::string_view a, std::string_view b) {
    // ASCII is already in NFC, so the bytes can be compared without conversion.
    if (isASCII(a) && isASCII(b)) return a.compare(b);
    return nfc(a).compare(nfc(b));
}

bool containsText(const std::set<std::string>& values, const std::string& wanted) {
    if (values.count(wanted) > 0) return true;
    return std::any_of(values.begin(), values.end(), [&](const std::string& value) {
        // Two ASCII texts that are equal were already found by the exact lookup, so only pairs
        // with a non-ASCII side need the Unicode comparison.
        return (!isASCII(value) || !isASCII(wanted)) && unicodeEquals(value, wanted);
    });
}

bool usesTurkicCasing() {
    const char* language = icu::Locale::getDefault().getLanguage();
    return std::strcmp(language, "tr") == 0 || std::strcmp(language, "az") == 0;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

icu::UnicodeString foldedText(std::string_view text, bool turkic) {
    std::string normal = nfc(text);
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(normal.data(), static_cast<int32_t>(normal.size())));
    // The Turkic option folds "I" to dotless "ı" and "İ" to "i"; the default folds "I" to "i".
    unicode.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    return unicode;
}

// Case-insensitive containment in the current locale's casing rules. The
// empty text is found nowhere.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return false;
    const bool turkic = usesTurkicCasing();
    // The ASCII shortcut is closed to Turkic locales, where "I" and "i" are different letters and
    // "TITLE" must not contain "title".
    if (!turkic && isASCII(haystack) && isASCII(needle)) {
        auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                 [](char a, char b) { return asciiLower(a) == asciiLower(b); });
        return found != haystack.end();
    }
    icu::UnicodeString foldedNeedle = foldedText(needle, turkic);
    if (foldedNeedle.isEmpty()) return false;
    return foldedText(haystack, turkic).indexOf(foldedNeedle) >= 0;
}

// Returns a reference to the task's own text or to `missing`, so both must outlive its use.
const std::string& dueText(const TaskRecord& task, const std::string& missing) {
    if (task.dueAt) return *task.dueAt;
    if (task.scheduledAt) return *task.scheduledAt;
    return missing;
}

}  // namespace

bool matches(const TaskRecord& task, const SmartListFilters& filters, const std::set<std::string>& tags,
             SmartListOperator op) {
    // Checked before the operator applies, so even an `or_` list with other criteria met cannot
    // bring an excluded task back.
    for (const auto& excluded : filters.excludeTaskIds) {
        if (unicodeEquals(excluded, task.id)) return false;
    }

    static const std::string noDueLatest = "9999-99-99";
    static const std::string noDueEarliest = "0000-00-00";
    static const std::string noPriority = "none";

    int evaluated = 0;
    int held = 0;
    auto criterion = [&](bool result) {
        ++evaluated;
        if (result) ++held;
    };

    if (filters.status) {
        // Any status other than completed counts as open.
        criterion(unicodeEquals(task.status == TaskStatus::completed ? "completed" : "open", *filters.status));
    }
    if (filters.priority) criterion(unicodeEquals(task.priority ? *task.priority : noPriority, *filters.priority));
    if (filters.source) criterion(unicodeEquals(task.source, *filters.source));
    if (filters.text) {
        criterion(containsIgnoringCase(task.title, *filters.text) ||
                  (task.description && containsIgnoringCase(*task.description, *filters.text)));
    }
    // Both bounds are inclusive, but on whole texts: with the bound "2024-05-01" a task due
    // "2024-05-01" holds, while "2024-05-01T09:00" sorts after it and does not.
    if (filters.dueBefore) criterion(textCompare(dueText(task, noDueLatest), *filters.dueBefore) <= 0);
    if (filters.dueAfter) criterion(textCompare(dueText(task, noDueEarliest), *filters.dueAfter) >= 0);
    if (filters.tag) criterion(containsText(tags, *filters.tag));

    // Needed for `or_`: with no criteria, held > 0 would be false and the list would take nothing.
    // With three criteria of which two hold, `and_` fails (2 of 3) and `or_` passes.
    if (evaluated == 0) return true;
    return op == SmartListOperator::and_ ? held == evaluated : held > 0;
}

TaskColumnSet columnsRead(const SmartListFilters& filters) {
    TaskColumnSet columns;
    if (!filters.excludeTaskIds.empty()) columns |= {TaskColumn::id};
    if (filters.status) columns |= {TaskColumn::status};
    if (filters.priority) columns |= {TaskColumn::priority};
    if (filters.source) columns |= {TaskColumn::source};
    if (filters.text) columns |= {TaskColumn::title, TaskColumn::description};
    // Either bound needs both columns, because the due text falls back to the scheduled one. The
    // tag criterion adds no column, as it reads only the `tags` argument.
    if (filters.dueBefore || filters.dueAfter) columns |= {TaskColumn::dueAt, TaskColumn::scheduledAt};
    return columns;
}

}  // namespace corvelane::SmartListMatcher
