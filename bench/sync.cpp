// Measures the sync client's round trips against raw libcurl on the same
// loopback fake account service.
//
// 10,000 tasks are created through the write gateway, and their outbox rows,
// as the store wrote them, become push items. "ours": through SyncV1Client
// over the libcurl session, 50 pushes of 200 items (each batch encoded, the
// answer decoded and checked) and 20 pulls of 500 changes (each page
// decoded), every pull asking for the cursor the previous page gave.
// "raw": the same request bodies and URLs, encoded ahead, through one reused
// curl handle, answers read but not decoded, to a fresh fake in the same
// run. Each side runs `--rounds` times (default 5), each round on a fresh
// fake; the medians are printed, the last line being ratio=<ours/raw time>.
#include "BenchEngine.h"
#include "BenchStats.h"
#include "core/base/Clock.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "core/base/JSONText.h"
#include "core/syncclient/SyncPushItems.h"
#include "core/syncclient/SyncV1Client.h"
#include "platform/net/CurlURLSession.h"
#include "support/FakeAccountService.h"
#include "support/TempDir.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

// These values depend on each other and on literals elsewhere. kTasks must equal kPages times the
// 500 written into the pull targets in main (20 * 500 = 10000), since oursRound throws unless
// exactly kTasks changes come back. The token is also spelled out in RawCurl's Authorization line,
// so change both together.
constexpr const char* kWorkspace = "ws_bench";
constexpr const char* kToken = "tok_bench";
constexpr int kTasks = 10000;
constexpr int kBatch = 200;
constexpr int kPages = 20;

// libcurl may hand over one answer in several pieces, so each is appended. Returning any number
// other than size * count would make libcurl abort the transfer.
size_t keepBody(char* data, size_t size, size_t count, void* context) {
    static_cast<std::string*>(context)->append(data, size * count);
    return size * count;
}

// One reused easy handle: the floor any HTTP client on this machine meets.
class RawCurl {
public:
    // Options set here stay on the handle for every later request, so post and get set only what
    // differs. The handle keeps the address of body_, so the object must stay in place while it is
    // used.
    RawCurl() : easy_(curl_easy_init()) {
        if (easy_ == nullptr) throw std::runtime_error("curl_easy_init failed");
        // "Expect:" with nothing after the colon removes the header libcurl may add to larger POST
        // bodies, which would make it wait for a go-ahead before sending the body.
        for (const char* line : {"Accept: application/json", "Content-Type: application/json",
                                 "Authorization: Bearer tok_bench", "Expect:"}) {
            headers_ = curl_slist_append(headers_, line);
        }
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, keepBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    }
    // libcurl does not copy the header list, so the handle that points to it goes first.
    ~RawCurl() {
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }
    // POSTFIELDS also switches the handle to POST. libcurl keeps only the pointer to the body,
    // which is enough because the transfer finishes before this returns. The size is given
    // explicitly, so the body is not measured by looking for a terminating zero.
    std::size_t post(const std::string& url, const std::string& body) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        return perform();
    }
    std::size_t get(const std::string& url) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        // Needed after a post on the same handle: it turns the method back to GET, so the last
        // batch is not sent again.
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        return perform();
    }

private:
    std::size_t perform() {
        // Without this each answer would be added to the one before and the returned size would
        // keep growing. Any status but 200 throws, so a refused request cannot pass as a fast one.
        body_.clear();
        if (curl_easy_perform(easy_) != CURLE_OK) throw std::runtime_error("raw transfer failed");
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) throw std::runtime_error("raw transfer got status " + std::to_string(status));
        return body_.size();
    }
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

// Builds the input for both sides, outside any timed section. The fixed clock gives the gateway
// the same time for every task.
std::vector<SyncV1PushItem> outboxItems(const std::string& folder) {
    auto store = std::make_shared<SQLiteTaskStore>(folder + "/bench.sqlite");
    WriteGateway gateway(store, std::make_shared<FixedClock>("2026-03-01T09:00:00Z"), standardNoteWriteHooks(*bench::benchEngine()));
    // One transaction around all the creations avoids a separate commit for each of the 10000
    // tasks.
    store->transaction([&] {
        for (int i = 0; i < kTasks; ++i) gateway.createTask("Task number " + std::to_string(i), kWorkspace, "local");
    });
    std::vector<SyncV1PushItem> items;
    for (const auto& row : store->pendingOutboxItems(kWorkspace)) {
        auto item = syncPushItem(row);
        if (!item) throw std::runtime_error("an outbox row the store wrote is unusable");
        items.push_back(std::move(*item));
    }
    return items;
}

// Cuts the items in order into runs of kBatch, the last one shorter if they do not divide evenly:
// 450 items would give 200, 200 and 50. No items give no batches.
std::vector<SyncV1PushBatch> batchesOf(const std::vector<SyncV1PushItem>& items) {
    std::vector<SyncV1PushBatch> batches;
    for (std::size_t start = 0; start < items.size(); start += kBatch) {
        const auto end = std::min(items.size(), start + kBatch);
        batches.push_back(SyncV1PushBatch::withItems(
            "2026-03-01T09:00:00Z", std::vector<SyncV1PushItem>(items.begin() + static_cast<std::ptrdiff_t>(start),
                                                                items.begin() + static_cast<std::ptrdiff_t>(end))));
    }
    return batches;
}

// Starts the fake and builds the client before the clock, and stops the clock before the totals
// are checked, so neither counts as transfer time.
double oursRound(const std::vector<SyncV1PushBatch>& batches,
                 const std::shared_ptr<platform::SyncURLSession>& session) {
    test::FakeAccountService service(kWorkspace);
    SyncV1Client client(service.baseURL(), std::string(kToken), session);
    const auto start = std::chrono::steady_clock::now();
    std::size_t accepted = 0;
    for (const auto& batch : batches) accepted += client.push(batch).accepted.size();
    // Empty for the first pull, which therefore starts at the beginning. Each answer supplies the
    // next cursor, so the pulls must run one after another.
    std::optional<std::string> cursor;
    std::size_t pulled = 0;
    for (int page = 0; page < kPages; ++page) {
        auto response = client.pull(kWorkspace, cursor);
        pulled += response.changes.size();
        cursor = response.remoteCursor;
    }
    const double seconds = bench::secondsSince(start);
    if (accepted != static_cast<std::size_t>(kTasks) || pulled != static_cast<std::size_t>(kTasks)) {
        throw std::runtime_error("ours moved " + std::to_string(accepted) + " and " + std::to_string(pulled));
    }
    return seconds;
}

// Each fake has its own base URL, so the full addresses are put together per round, ahead of the
// clock.
double rawRound(const std::vector<std::string>& bodies, const std::vector<std::string>& pullTargets) {
    test::FakeAccountService service(kWorkspace);
    const std::string pushURL = service.baseURL() + SyncV1Client::pushPath;
    std::vector<std::string> pullURLs;
    for (const auto& target : pullTargets) pullURLs.push_back(service.baseURL() + "/" + target);
    RawCurl raw;
    const auto start = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    for (const auto& body : bodies) bytes += raw.post(pushURL, body);
    for (const auto& url : pullURLs) bytes += raw.get(url);
    const double seconds = bench::secondsSince(start);
    // The answers are not decoded, so the fake itself is asked how many changes it holds. This
    // proves the pushes arrived; the pulls are checked only by their status in perform.
    if (service.withSync([](test::FakeSyncService& sync) { return sync.changeCount(); }) !=
            static_cast<std::size_t>(kTasks) ||
        bytes == 0) {
        throw std::runtime_error("raw did not push every row");
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, so "--rounds abc" and "--rounds 0" both
            // run one round. "--rounds" without a value falls through to the usage text and exit
            // code 2.
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::printf(
                "usage: sync [--rounds R]\n"
                "  Pushes 10000 task outbox rows in 50 batches of 200 and pulls them back in\n"
                "  20 pages of 500 through the sync client, then the same bodies and URLs\n"
                "  through one raw curl handle, each on a fresh loopback fake, R rounds each\n"
                "  (default 5). Prints the median times; the last line is ratio=<ours/raw>.\n");
            return 2;
        }
    }
    try {
        test::TempDir folder;
        const auto items = outboxItems(folder.path().string());
        const auto batches = batchesOf(items);
        std::vector<std::string> bodies;
        // Encoded once here and reused in every raw round, while oursRound pays for encoding
        // inside its timed section.
        for (const auto& batch : batches) bodies.push_back(encodeJSONText(batch));
        // The targets the client asks for: the fake's cursors count changes.
        std::vector<std::string> pullTargets;
        for (int page = 0; page < kPages; ++page) {
            std::string target = std::string(SyncV1Client::pullPath) + "?workspace_id=" + kWorkspace + "&limit=500";
            // Page 0 has no cursor, like the client's first pull; page 3 asks for cursor=1500.
            if (page > 0) target += "&cursor=" + std::to_string(page * 500);
            pullTargets.push_back(target);
        }
        auto session = std::make_shared<platform::CurlURLSession>();
        std::vector<double> ours;
        std::vector<double> raw;
        // The two sides alternate, so a slow spell on the machine is likely to touch both. A throw
        // in any round ends the run before any figures are printed.
        for (int round = 0; round < rounds; ++round) {
            ours.push_back(oursRound(batches, session));
            raw.push_back(rawRound(bodies, pullTargets));
        }
        const double oursMedian = bench::median(ours);
        const double rawMedian = bench::median(raw);
        std::printf("rows=%d push_batches=%zu pull_pages=%d rounds=%d\n", kTasks, batches.size(), kPages, rounds);
        std::printf("ours_ms=%.1f\n", oursMedian * 1000);
        std::printf("raw_ms=%.1f\n", rawMedian * 1000);
        // A ratio of times: 1.50 means the client took half as long again as raw curl, so lower is
        // better.
        std::printf("ratio=%.2f\n", oursMedian / rawMedian);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sync: %s\n", error.what());
        return 1;
    }
}
