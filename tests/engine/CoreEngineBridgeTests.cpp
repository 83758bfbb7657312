#include <gtest/gtest.h>

#include "core/engine/CoreEngine.h"

namespace corvelane {
namespace {

TEST(CoreEngineShared, ParsesAnEmptyBody) {
    const EngineNoteBody body = CoreEngine::shared().parseNoteBody("", "2026-01-01");
    EXPECT_TRUE(body.events.empty());
    EXPECT_TRUE(body.taskLines.empty());
    EXPECT_TRUE(body.inlineTags.empty());
}

}  // namespace
}  // namespace corvelane
