// Write validation: the guardrails every write payload must keep, then what
// each write tool needs of its payload and its target.
#include "core/engine/CoreEngineError.h"
#include "core/gateway/GatewayCatalog.h"
#include "core/gateway/GatewayGuardrails.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/gateway/LocalToolGatewayError.h"
#include "core/services/NoteBodyParsing.h"
#include "core/services/TaskSourceCatalog.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/Text.h"

namespace corvelane {

namespace {

namespace Guardrails = GatewayGuardrails;
using Error = LocalToolGatewayError;

const char* const kForbiddenTaskCreateKeys[] = {"priority", "start_at", "scheduled_at",
                                                "due_at",   "recurrence", "parent_id"};

// A missing or non-string value passes without complaint. The text is trimmed before counting, so
// surrounding blanks do not use up the limit, and a text of exactly kTextCharacters graphemes is
// accepted.
void checkText(const GatewayPayload& payload, const char* key) {
    const nlohmann::json* value = PayloadReader::value(payload, key);
    if (value == nullptr || !value->is_string()) return;
    const std::string text = trimmed(value->get_ref<const std::string&>());
    const std::size_t characters = graphemeCount(text);
    if (characters > Guardrails::kTextCharacters) {
        throw Error::payloadTooLarge(std::string(key) + " exceeds " + std::to_string(Guardrails::kTextCharacters) +
                                         " characters (got " + std::to_string(characters) + ").",
                                     false);
    }
    if (auto reason = Guardrails::dangerousContentReason(text)) {
        throw Error::dangerousContent(std::string(key) + " contains dangerous content: " + *reason);
    }
}

}  // namespace

// Must list the same tools as targetId. A tool missing here skips the target checks in
// validateWrite; one listed only here is refused there for want of a target.
bool LocalToolGateway::namesTarget(const std::string& tool) {
    return tool == "task.update" || tool == "task.close" || tool == "task.open" || tool == "note.update" ||
           tool == "event.update";
}

// Absent both for a tool without a target and for a payload that names none; validateWrite tells
// the two apart by asking namesTarget first.
std::optional<std::string> LocalToolGateway::targetId(const std::string& tool, const GatewayPayload& payload) {
    const char* ownKey = nullptr;
    if (tool == "task.update" || tool == "task.close" || tool == "task.open") {
        ownKey = "taskId";
    } else if (tool == "note.update") {
        ownKey = "noteId";
    } else if (tool == "event.update") {
        ownKey = "eventId";
    } else {
        return std::nullopt;
    }
    // A blank "id" is not passed over in favour of the tool's own key.
    if (auto id = PayloadReader::text(payload, "id")) return id;
    return PayloadReader::text(payload, ownKey);
}

// The payload guardrails run before any store lookup, so an oversized or malformed request is
// refused without reading records. Creates return early because they have no existing target;
// updates and status changes go on to check the source of the record they name.
void LocalToolGateway::validateWrite(const std::string& tool, const GatewayPayload& payload,
                                     const std::string& workspaceId) {
    validateWriteGuardrails(tool, payload);

    if (tool == "task.create" || tool == "note.create" || tool == "event.create") {
        if (PayloadReader::string(payload, "title").empty()) throw Error::invalidPayload();
        if (tool == "event.create" && PayloadReader::string(payload, "start_at").empty()) {
            throw Error::invalidPayload();
        }
        if (tool == "task.create") {
            for (const char* key : kForbiddenTaskCreateKeys) {
                // A refused key fails the whole create, so the caller learns of it instead of
                // having the value dropped.
                if (PayloadReader::contains(payload, key)) throw Error::invalidPayload();
            }
        }
        return;
    }

    // Tools that neither create nor name a target have passed once the guardrails hold.
    if (!namesTarget(tool)) return;
    const std::optional<std::string> target = targetId(tool, payload);
    // With a blank "id" and a filled "taskId", targetId returns the blank, and the write is
    // refused here.
    if (!target || target->empty()) throw Error::invalidPayload();

    // A task source is writable here only when the write path will also take
    // it: a proposal that can never be applied is refused now, not at approval.
    if (tool == "task.close" || tool == "task.open") {
        // Throws notFound when the workspace does not list the task, so the source checks below
        // always have a real record.
        const TaskRecord task = findTask(*target, workspaceId);
        // Comes before the source test so that an event gets its own error rather than the general
        // read-only one.
        if (GatewayCatalog::eventSources().count(task.source) > 0) throw Error::eventCannotChangeStatus();
        // Both conditions are needed: the source must be a local one and must also support
        // completion.
        if (GatewayCatalog::localTaskSources().count(task.source) == 0 ||
            !TaskSourceCatalog::capabilities(task.source).supportsCompletion) {
            throw Error::readOnlySource();
        }
    } else if (tool == "task.update") {
        const TaskRecord task = findTask(*target, workspaceId);
        if (GatewayCatalog::localTaskSources().count(task.source) == 0 ||
            TaskSourceCatalog::fieldEditableSources().count(task.source) == 0) {
            throw Error::readOnlySource();
        }
    } else if (tool == "note.update") {
        if (findNote(*target, workspaceId).source != "local") throw Error::readOnlySource();
    } else if (tool == "event.update") {
        // The id is looked up as a task because events live in the same records; the id of a plain
        // task from another source is refused as read-only, not as missing.
        if (findTask(*target, workspaceId).source != "md-calendar") throw Error::readOnlySource();
    }
}

void LocalToolGateway::validateWriteGuardrails(const std::string& tool, const GatewayPayload& payload) {
    std::optional<std::size_t> bodyBytes;
    try {
        // Measures the bytes of the canonical text, not of the request as it arrived.
        bodyBytes = canonicalJSON(payload).size();
    } catch (const std::exception&) {
        // A payload that cannot be written is left to the later checks.
    }
    if (bodyBytes && *bodyBytes > Guardrails::kBodySizeBytes) {
        // The last argument is true for the whole body and false for the single-field limits below
        // and in checkText.
        throw Error::payloadTooLarge("Request body exceeds " + std::to_string(Guardrails::kBodySizeBytes) +
                                         " bytes (got " + std::to_string(*bodyBytes) + ").",
                                     true);
    }

    if (auto title = PayloadReader::text(payload, "title")) {
        const std::size_t characters = graphemeCount(*title);
        if (characters > Guardrails::kTitleCharacters) {
            throw Error::payloadTooLarge("title exceeds " + std::to_string(Guardrails::kTitleCharacters) +
                                             " characters (got " + std::to_string(characters) + ").",
                                         false);
        }
    }
    checkText(payload, "body_markdown");
    checkText(payload, "description");

    if (tool == "event.create" || tool == "event.update") validateEventDateGuardrails(payload);

    if (tool == "note.update") {
        // A missing mode counts as "append", so only an explicit "replace" needs a body and a
        // confirmation.
        const std::string mode = PayloadReader::text(payload, "mode").value_or("append");
        if (mode != "append" && mode != "replace") throw Error::invalidPayload();
        if (mode == "replace") {
            // Replacing without a body would erase the note.
            if (!PayloadReader::text(payload, "body_markdown")) throw Error::invalidPayload();
            // Checked after the body, so a replace lacking both is reported as an invalid payload
            // first.
            if (!PayloadReader::isTrue(payload, "confirm_replace")) throw Error::replaceNotConfirmed();
        }
    }
}

void LocalToolGateway::validateEventDateGuardrails(const GatewayPayload& payload) {
    // The first ten characters of the ISO text are the day: "2000-01-02T10:00:00" gives
    // "2000-01-02".
    const std::string today = clock_->nowISO8601().substr(0, 10);
    for (const char* key : {"start_at", "end_at"}) {
        const std::optional<std::string> value = PayloadReader::optional(payload, key);
        // An absent date passes here; validateWrite separately demands start_at for event.create.
        if (!value) continue;
        const std::string name(key);
        const std::optional<std::string> normalized = Guardrails::normalizedDatetime(*value);
        // Normalising must be stable: a second pass over the result has to give the same text, or
        // the value could change when it is read again.
        if (!normalized || Guardrails::normalizedDatetime(*normalized) != normalized) {
            throw Error::invalidDatetime(name + " cannot be parsed as an event datetime: " + *value);
        }
        // The calendar day is checked before the engine sees the value, so
        // an impossible day is named as such rather than as a refusal.
        const std::string dayKey = normalized->substr(0, 10);
        if (!Guardrails::dayDate(dayKey)) {
            throw Error::invalidDatetime(name + " is not a real calendar date: " + *value);
        }
        // The engine gets the caller's raw text, not the normalised one, so two independent
        // readings must agree. A refusal by the engine comes back absent, which never equals the
        // present `normalized`, and is reported the same way.
        if (engineRoundTripDatetime(*value) != normalized) {
            throw Error::invalidDatetime(name + " does not survive engine round-trip: " + *value);
        }
        // Only days are compared; the time of day plays no part in the window.
        if (!Guardrails::dateWithinWindow(dayKey, today)) {
            throw Error::dateOutOfRange(name + " " + dayKey + " is outside the allowed ±" +
                                        std::to_string(Guardrails::kEventWindowDays) + "-day window around " + today);
        }
    }
}

// Has the engine write an event line with this start and parse that line again, then returns the
// start it read. Absent means the engine refused the value or found no event with a start in its
// own line.
std::optional<std::string> LocalToolGateway::engineRoundTripDatetime(const std::string& text) {
    NoteEventDraft probe;
    probe.title = "gateway datetime probe";
    probe.startAt = text;
    // A timed event, so that the hour takes part in the round trip.
    probe.allDay = false;
    std::string line;
    try {
        line = engine_.canonicalEventLine(probe, "");
    } catch (const CoreEngineError& error) {
        // The engine refusing the value (an hour of 25, say) is the value's
        // fault; an engine that cannot run is everyone's and passes on.
        if (error.code() == CoreEngineErrorCode::invalidArgument) return std::nullopt;
        throw;
    }
    EngineNoteBody body = engine_.parseNoteBody(line, "2000-01-01");
    if (body.events.empty() || body.events.front().startAt.empty()) return std::nullopt;
    return body.events.front().startAt;
}

TaskRecord LocalToolGateway::findTask(const std::string& id, const std::string& workspaceId) {
    // The explicit move is needed because the result is the optional's content, not a local
    // variable the language would move by itself.
    if (auto task = store_->listedTask(id, workspaceId)) return std::move(*task);
    throw Error::notFound();
}

// Scans the workspace's notes for the id, so the cost grows with their number; an id from another
// workspace's listing is simply not found.
NoteRecord LocalToolGateway::findNote(const std::string& id, const std::string& workspaceId) {
    for (auto& note : store_->listNotes(workspaceId, true)) {
        if (note.id == id) return std::move(note);
    }
    throw Error::notFound();
}

}  // namespace corvelane
