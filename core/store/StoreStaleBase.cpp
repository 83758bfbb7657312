// Settling a push that the service refused as "stale_base": the newer side by
// update time wins, and at the same instant the higher revision. A newer local
// row is queued again on top of the service's latest sequence; otherwise the
// service's copy is applied as a remote upsert.
//
// Two edits of one row made within one second and pushed in one batch meet
// here: the service takes the first and refuses the second, handing back the
// first as its copy. Times cannot tell them apart, so the revision does; only
// a strictly greater (time, revision) is queued again, so two devices holding
// equal copies never send them back and forth.
#include "core/store/SQLiteTaskStore.h"

#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreRemoteRows.h"
#include "core/store/SyncPayloads.h"
#include "core/base/TimeText.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace corvelane {

namespace {

// One instant: whole Unix seconds and the nanoseconds after them.
struct Instant {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    auto operator<=>(const Instant&) const = default;
};

bool readNumber(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

// An ISO 8601 internet date-time: "yyyy-MM-ddTHH:mm:ss", an optional
// fraction of any length, then "Z" or a "+HH:MM"/"-HH:MM" offset. A text
// without a zone designator is not an instant and is refused.
std::optional<Instant> parseInternetInstant(std::string_view text) {
    int year, month, day, hour, minute, second;
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || !readNumber(text, 0, 4, year) || !readNumber(text, 5, 2, month) ||
        !readNumber(text, 8, 2, day) || !readNumber(text, 11, 2, hour) || !readNumber(text, 14, 2, minute) ||
        !readNumber(text, 17, 2, second)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    std::int64_t nanoseconds = 0;
    if (text[at] == '.') {
        ++at;
        std::size_t digits = 0;
        std::int64_t scale = 100000000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            nanoseconds += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
    }
    int offsetSeconds = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int offsetHours, offsetMinutes;
        if (at + 6 > text.size() || text[at + 3] != ':' || !readNumber(text, at + 1, 2, offsetHours) ||
            !readNumber(text, at + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    using namespace std::chrono;
    year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    std::int64_t days = sys_days{date}.time_since_epoch().count();
    return Instant{days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds, nanoseconds};
}

std::string stringMember(const JSONValue::Object& object, const std::string& key) {
    auto found = object.find(key);
    if (found == object.end()) return {};
    return found->second.stringValue().value_or("");
}

}  // namespace

bool SQLiteTaskStore::syncUpdatedAtNewer(const std::string& first, const std::string& second) {
    auto a = parseInternetInstant(first);
    auto b = parseInternetInstant(second);
    // A time that cannot be read cannot prove the other side newer; keeping
    // the local row means nothing is overwritten on a guess.
    if (!a || !b) return true;
    return *a > *b;
}

void SQLiteTaskStore::resolveStaleBaseRejection(const std::string& workspaceId, const std::string& entityType,
                                                const std::string& entityId, const JSONValue::Object& serverCopy,
                                                std::optional<std::int64_t> lastSequence) {
    if (entityType != "task" && entityType != "note") {
        throw SQLiteTaskStoreError::sqlite("stale_base resolution supports task/note only.");
    }
    nlohmann::json payload;
    std::int64_t localRevision = 0;
    if (entityType == "task") {
        const TaskRecord record = task(entityId, workspaceId);
        payload = syncPayload(record);
        localRevision = record.revision;
    } else {
        const NoteRecord record = note(entityId, workspaceId, true);
        payload = syncPayload(record);
        localRevision = record.revision;
    }
    std::string localTime = payload["updated_at"].is_string() ? payload["updated_at"].get<std::string>() : "";
    std::string serverTime = stringMember(serverCopy, "updated_at");
    // A false "newer" means both times were read and the local one is not
    // later, so the two are the same instant exactly when the server's is not
    // later either.
    const bool localNewer = syncUpdatedAtNewer(localTime, serverTime);
    const bool sameInstant = !localNewer && !syncUpdatedAtNewer(serverTime, localTime);

    if (localNewer || (sameInstant && localRevision > remote::revision(serverCopy))) {
        payload["base_server_seq"] = lastSequence.value_or(0);
        const std::string now = syncClock().nowISO8601();
        const std::string table = entityType == "task" ? "tasks" : "notes";
        transaction([&] {
            // The service has seen up to lastSequence: remember it as the row's
            // sequence, so the queued change is based on it and no later step
            // puts the refused, older base back.
            if (lastSequence) {
                database_->run("update " + table + " set server_seq = ? where id = ? and workspace_id = ?;",
                               {*lastSequence, entityId, workspaceId});
            }
            enqueueOutbox(workspaceId, entityType, entityId, "update", payload, now);
        });
        return;
    }
    applyRemote(SyncV1Change{entityType, entityId, "upsert", serverCopy, lastSequence}, workspaceId);
}

}  // namespace corvelane
