#include "core/snapshot/WidgetSnapshotCodec.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace corvelane::WidgetSnapshotCodec {

namespace {

using ordered_json = nlohmann::ordered_json;

// The file is written by another program and may be anything: the reader is a
// push parser that keeps only what the snapshot needs, so a large or deeply
// nested document costs a little memory per level instead of a tree.
// Foundation's JSON reader refuses more than 512 levels; so does this one.
constexpr std::size_t maximumDepth = 512;

class SnapshotReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool failed() const { return failed_; }
    bool finished() const { return place_ == Place::after; }
    TodaySnapshot take() { return std::move(snapshot_); }

    bool null() override { return scalar(); }
    bool boolean(bool value) override {
        if (skipping()) return true;
        if (place_ == Place::task && key_ == "isCompleted") {
            task_.isCompleted = value;
            taskSeen_.isCompleted = true;
            return true;
        }
        return scalar();
    }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return fail(); }

    bool string(string_t& value) override {
        if (skipping()) return true;
        if (place_ == Place::top) {
            if (key_ == "workspaceId") return store(snapshot_.workspaceId, value, seen_.workspaceId);
            if (key_ == "generatedAt") return store(snapshot_.generatedAt, value, seen_.generatedAt);
        } else if (place_ == Place::task) {
            if (key_ == "id") return store(task_.id, value, taskSeen_.id);
            if (key_ == "title") return store(task_.title, value, taskSeen_.title);
        }
        return scalar();
    }

    bool key(string_t& value) override {
        if (!skipping()) key_ = std::move(value);
        return true;
    }

    bool start_object(std::size_t) override {
        if (!enter()) return false;
        if (skipping()) return ++skipDepth_, true;
        switch (place_) {
            case Place::before: place_ = Place::top; return true;
            case Place::tasks:
                task_ = {};
                taskSeen_ = {};
                place_ = Place::task;
                return true;
            case Place::top:
            case Place::task:
                if (isListedKey()) return fail();
                skipDepth_ = 1;
                return true;
            case Place::after: return fail();
        }
        return fail();
    }

    bool end_object() override {
        --depth_;
        if (skipping()) return --skipDepth_, true;
        if (place_ == Place::task) {
            if (!taskSeen_.complete()) return fail();
            snapshot_.tasks.push_back(std::move(task_));
            place_ = Place::tasks;
            return true;
        }
        if (place_ == Place::top) {
            if (!seen_.complete()) return fail();
            place_ = Place::after;
            return true;
        }
        return fail();
    }

    bool start_array(std::size_t) override {
        if (!enter()) return false;
        if (skipping()) return ++skipDepth_, true;
        if (place_ == Place::top && key_ == "tasks") {
            // Of a key given twice the last one counts, so a second list
            // replaces the first.
            snapshot_.tasks.clear();
            seen_.tasks = true;
            place_ = Place::tasks;
            return true;
        }
        if ((place_ == Place::top || place_ == Place::task) && !isListedKey()) {
            skipDepth_ = 1;
            return true;
        }
        return fail();
    }

    bool end_array() override {
        --depth_;
        if (skipping()) return --skipDepth_, true;
        if (place_ != Place::tasks) return fail();
        place_ = Place::top;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return fail();
    }

private:
    enum class Place { before, top, tasks, task, after };

    struct TopSeen {
        bool workspaceId = false, generatedAt = false, tasks = false;
        bool complete() const { return workspaceId && generatedAt && tasks; }
    };
    struct TaskSeen {
        bool id = false, title = false, isCompleted = false;
        bool complete() const { return id && title && isCompleted; }
    };

    bool skipping() const { return skipDepth_ > 0; }

    bool isListedKey() const {
        if (place_ == Place::top) return key_ == "workspaceId" || key_ == "generatedAt" || key_ == "tasks";
        if (place_ == Place::task) return key_ == "id" || key_ == "title" || key_ == "isCompleted";
        return false;
    }

    // A scalar that is not a listed field of the right type: fine as the
    // value of another key, a failure anywhere else.
    bool scalar() {
        if (skipping()) return true;
        if ((place_ == Place::top || place_ == Place::task) && !isListedKey()) return true;
        return fail();
    }

    bool store(std::string& field, std::string& value, bool& seen) {
        field = std::move(value);
        seen = true;
        return true;
    }

    bool enter() {
        if (++depth_ > maximumDepth) return fail();
        return true;
    }

    bool fail() {
        failed_ = true;
        return false;
    }

    TodaySnapshot snapshot_;
    TodayTaskSnapshot task_;
    TopSeen seen_;
    TaskSeen taskSeen_;
    std::string key_;
    Place place_ = Place::before;
    std::size_t depth_ = 0;
    std::size_t skipDepth_ = 0;
    bool failed_ = false;
};

bool isWritableText(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// Names the first text field that the JSON writer refused.
[[noreturn]] void throwForInvalidText(const TodaySnapshot& snapshot) {
    if (!isWritableText(snapshot.generatedAt)) throw WidgetSnapshotCodecError::invalidUTF8("generatedAt");
    for (const auto& task : snapshot.tasks) {
        if (!isWritableText(task.id)) throw WidgetSnapshotCodecError::invalidUTF8("id");
        if (!isWritableText(task.title)) throw WidgetSnapshotCodecError::invalidUTF8("title");
    }
    throw WidgetSnapshotCodecError::invalidUTF8("workspaceId");
}

}  // namespace

std::string encode(const TodaySnapshot& snapshot) {
    ordered_json tasks = ordered_json::array();
    for (const auto& task : snapshot.tasks) {
        tasks.push_back(ordered_json{{"id", task.id}, {"isCompleted", task.isCompleted}, {"title", task.title}});
    }
    ordered_json document{
        {"generatedAt", snapshot.generatedAt}, {"tasks", std::move(tasks)}, {"workspaceId", snapshot.workspaceId}};

    std::string compact;
    try {
        compact = document.dump(-1, ' ', false, ordered_json::error_handler_t::strict);
    } catch (const ordered_json::type_error&) {
        throwForInvalidText(snapshot);
    }
    // The platform's JSON writer escapes every solidus. A solidus can only
    // stand inside a string here (the keys hold none, and no byte of a
    // multi-byte UTF-8 sequence is 0x2F), so a plain replacement is exact.
    std::string out;
    out.reserve(compact.size() + compact.size() / 16);
    for (char c : compact) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

TodaySnapshot decode(std::string_view bytes) {
    if (bytes.empty()) return TodaySnapshot::empty();
    SnapshotReader reader;
    const bool parsed = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader);
    if (!parsed || reader.failed() || !reader.finished()) return TodaySnapshot::empty();
    return reader.take();
}

}  // namespace corvelane::WidgetSnapshotCodec
