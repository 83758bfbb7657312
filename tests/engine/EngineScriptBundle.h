// Test helpers: a private resource bundle folder holding a hand-written
// engine script, so each test can give the bridge exactly the script
// behaviour it examines (the folder goes with the object), and short
// constructors of engine documents.
#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "core/engine/CoreEngineError.h"
#include "core/engine/InlineTaskDraft.h"
#include "core/engine/NoteEventDraft.h"
#include "tests/support/TempDir.h"

namespace corvelane {

// Readable failure output for error comparisons.
inline void PrintTo(const CoreEngineError& error, std::ostream* out) {
    *out << toRawValue(error.code()) << ": " << error.message();
}

}  // namespace corvelane

namespace corvelane::test {

// A script whose parseNoteBody passes the smoke test; `extra` adds more.
inline std::string workingScript(const std::string& extra = "") {
    return "var CorvelaneCoreEngine = {\n"
           "  parseNoteBody: function (request) {\n"
           "    return { ok: true, data: { events: [], taskLines: [], inlineTags: [] } };\n"
           "  },\n" +
           extra + "};\n";
}

inline NoteEventDraft eventDraft(std::string title, std::string startAt, bool allDay) {
    NoteEventDraft draft;
    draft.title = std::move(title);
    draft.startAt = std::move(startAt);
    draft.allDay = allDay;
    return draft;
}

inline InlineTaskDraft taskDraft(std::string title, std::vector<std::string> tags, std::string dueDate,
                                 std::string dueTime) {
    InlineTaskDraft draft;
    draft.title = std::move(title);
    draft.tags = std::move(tags);
    draft.dueDate = std::move(dueDate);
    draft.dueTime = std::move(dueTime);
    return draft;
}

class EngineScriptBundle {
public:
    explicit EngineScriptBundle(const std::string& script, const std::string& subfolder = "") {
        bundle_ = dir_.path() / "CorvelaneIOS_CorvelaneIOSCore.bundle";
        std::filesystem::create_directories(bundle_ / subfolder);
        write(script, subfolder);
    }

    void write(const std::string& script, const std::string& subfolder = "") const {
        std::ofstream out(bundle_ / subfolder / "core-engine.js", std::ios::binary | std::ios::trunc);
        out << script;
    }

    const std::filesystem::path& path() const { return bundle_; }
    const std::filesystem::path& parent() const { return dir_.path(); }

private:
    TempDir dir_;
    std::filesystem::path bundle_;
};

}  // namespace corvelane::test
