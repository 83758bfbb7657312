// The account service's side of the sync protocol, in memory, as far as the
// tests need it: a change based on an older sequence than the entity's latest
// is refused as stale_base with the current copy; every other change is
// accepted and gets the next sequence. Pull pages are cut by cursor (the
// index into the change log). Requests and answers are the wire records'
// JSON texts, so every exchange goes through the real encoders and decoders.
// Not thread-safe: one test thread drives it, or its owner serialises calls.
#pragma once

#include "core/sync/JSONValue.h"
#include "core/sync/SyncV1Change.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::test {

class FakeSyncService {
public:
    explicit FakeSyncService(std::string workspaceId) : workspaceId_(std::move(workspaceId)) {}

    // A push batch's JSON in, the push response's JSON out.
    std::string push(const std::string& body);
    // The page after `cursor` (all of it, or at most `limit` changes), as
    // the pull response's JSON.
    std::string pull(const std::optional<std::string>& cursor, std::optional<std::size_t> limit = std::nullopt);
    // Changes accepted so far.
    std::size_t changeCount() const { return log_.size(); }

    int refusals = 0;

private:
    struct Latest {
        std::int64_t sequence;
        JSONValue::Object copy;
    };
    std::string workspaceId_;
    std::vector<SyncV1Change> log_;
    std::map<std::string, Latest> latest_;
    std::int64_t sequence_ = 0;
};

}  // namespace corvelane::test
