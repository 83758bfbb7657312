#include "core/snapshot/WidgetSnapshotCodec.h"

#include "base/Utf8.h"
#include "core/base/CanonicalJSON.h"
#include "platform/BoundedJSON.h"

#include <nlohmann/json.hpp>

#include <cstddef>

namespace corvelane::WidgetSnapshotCodec {

namespace {

using ordered_json = nlohmann::ordered_json;

// The file is written by another program and may be anything: the reader is a
// push parser that keeps only what the snapshot needs, so a large or deeply
// nested document costs a little memory per level instead of a tree.
// It stops at the program's one bound, as every other reader does.
constexpr std::size_t maximumDepth = kMaxJSONNesting;

class SnapshotReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    // True when the document was one object with all six fields well typed.
    bool complete() const { return place_ == Place::after && top_.complete(); }
    TodaySnapshot take() { return std::move(snapshot_); }

    bool null() override { return mismatch(); }
    bool boolean(bool value) override {
        if (skipping()) return true;
        if (place_ == Place::task && key_ == "isCompleted") {
            task_.isCompleted = value;
            taskFields_.isCompleted = Field::good;
            return true;
        }
        return mismatch();
    }
    bool number_integer(number_integer_t) override { return mismatch(); }
    bool number_unsigned(number_unsigned_t) override { return mismatch(); }
    bool number_float(number_float_t, const string_t&) override { return mismatch(); }
    bool binary(binary_t&) override { return false; }

    bool string(string_t& value) override {
        if (skipping()) return true;
        if (place_ == Place::top) {
            if (key_ == "workspaceId") return store(snapshot_.workspaceId, value, top_.workspaceId);
            if (key_ == "generatedAt") return store(snapshot_.generatedAt, value, top_.generatedAt);
        } else if (place_ == Place::task) {
            if (key_ == "id") return store(task_.id, value, taskFields_.id);
            if (key_ == "title") return store(task_.title, value, taskFields_.title);
        }
        return mismatch();
    }

    bool key(string_t& value) override {
        if (!skipping()) key_ = std::move(value);
        return true;
    }

    bool start_object(std::size_t) override {
        if (++depth_ > maximumDepth) return false;
        if (skipping()) return ++skipDepth_, true;
        switch (place_) {
            case Place::before: place_ = Place::top; return true;
            case Place::tasks:
                task_ = {};
                taskFields_ = {};
                place_ = Place::task;
                return true;
            case Place::top:
            case Place::task:
                mismatch();
                skipDepth_ = 1;
                return true;
            case Place::after: return false;
        }
        return false;
    }

    bool end_object() override {
        --depth_;
        if (skipping()) return --skipDepth_, true;
        if (place_ == Place::task) {
            if (taskFields_.complete()) snapshot_.tasks.push_back(std::move(task_));
            else tasksGood_ = false;
            place_ = Place::tasks;
            return true;
        }
        place_ = Place::after;
        return true;
    }

    bool start_array(std::size_t) override {
        if (++depth_ > maximumDepth) return false;
        if (skipping()) return ++skipDepth_, true;
        if (place_ == Place::top && key_ == "tasks") {
            // Of a key given twice the last one counts, so a second list
            // starts over.
            snapshot_.tasks.clear();
            tasksGood_ = true;
            place_ = Place::tasks;
            return true;
        }
        if (place_ == Place::before) return false;
        // A list where a task belongs, or as the value of another key.
        mismatch();
        skipDepth_ = 1;
        return true;
    }

    bool end_array() override {
        --depth_;
        if (skipping()) return --skipDepth_, true;
        top_.tasks = tasksGood_ ? Field::good : Field::bad;
        place_ = Place::top;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Place { before, top, tasks, task, after };
    // The state of one listed key: not met yet, or as its last occurrence
    // left it.
    enum class Field { missing, good, bad };

    struct TopFields {
        Field workspaceId = Field::missing, generatedAt = Field::missing, tasks = Field::missing;
        bool complete() const { return workspaceId == Field::good && generatedAt == Field::good && tasks == Field::good; }
    };
    struct TaskFields {
        Field id = Field::missing, title = Field::missing, isCompleted = Field::missing;
        bool complete() const { return id == Field::good && title == Field::good && isCompleted == Field::good; }
    };

    bool skipping() const { return skipDepth_ > 0; }

    // A value that is not a listed field of the right type. As the value of
    // a listed key it marks that key bad (a later occurrence may still make
    // it good); as an element of the task list it spoils the list; as the
    // value of any other key it is ignored. A value standing alone at the
    // top is not a snapshot at all.
    bool mismatch() {
        if (skipping()) return true;
        switch (place_) {
            case Place::before: return false;
            case Place::tasks: tasksGood_ = false; return true;
            case Place::top:
                if (key_ == "workspaceId") top_.workspaceId = Field::bad;
                else if (key_ == "generatedAt") top_.generatedAt = Field::bad;
                else if (key_ == "tasks") top_.tasks = Field::bad;
                return true;
            case Place::task:
                if (key_ == "id") taskFields_.id = Field::bad;
                else if (key_ == "title") taskFields_.title = Field::bad;
                else if (key_ == "isCompleted") taskFields_.isCompleted = Field::bad;
                return true;
            case Place::after: return false;
        }
        return false;
    }

    bool store(std::string& field, std::string& value, Field& state) {
        field = std::move(value);
        state = Field::good;
        return true;
    }

    TodaySnapshot snapshot_;
    TodayTaskSnapshot task_;
    TopFields top_;
    TaskFields taskFields_;
    bool tasksGood_ = true;
    std::string key_;
    Place place_ = Place::before;
    std::size_t depth_ = 0;
    std::size_t skipDepth_ = 0;
};

// Names the first text field, in the file's order, that is not UTF-8: the
// widget reads the file as JSON, which holds no other text.
void requireUTF8Texts(const TodaySnapshot& snapshot) {
    if (!isValidUTF8(snapshot.generatedAt)) throw WidgetSnapshotCodecError::invalidUTF8("generatedAt");
    for (const auto& task : snapshot.tasks) {
        if (!isValidUTF8(task.id)) throw WidgetSnapshotCodecError::invalidUTF8("id");
        if (!isValidUTF8(task.title)) throw WidgetSnapshotCodecError::invalidUTF8("title");
    }
    if (!isValidUTF8(snapshot.workspaceId)) throw WidgetSnapshotCodecError::invalidUTF8("workspaceId");
}

}  // namespace

std::string encode(const TodaySnapshot& snapshot) {
    requireUTF8Texts(snapshot);
    ordered_json tasks = ordered_json::array();
    for (const auto& task : snapshot.tasks) {
        tasks.push_back(ordered_json{{"id", task.id}, {"isCompleted", task.isCompleted}, {"title", task.title}});
    }
    ordered_json document{
        {"generatedAt", snapshot.generatedAt}, {"tasks", std::move(tasks)}, {"workspaceId", snapshot.workspaceId}};
    return canonicalJSON(document);
}

TodaySnapshot decode(std::string_view bytes) {
    if (bytes.empty()) return TodaySnapshot::empty();
    SnapshotReader reader;
    const bool parsed = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader);
    if (!parsed || !reader.complete()) return TodaySnapshot::empty();
    return reader.take();
}

}  // namespace corvelane::WidgetSnapshotCodec
