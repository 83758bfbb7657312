/*
 * Builds a fixed print request and, when the environment names an output path, sends it through
 * the real print queue to prove the whole chain works. The work runs in three steps: the path is
 * checked at once, the request is composed in a job posted to the main queue, and the PDF is
 * written in the callback of that composition. The callback's two failure routes, composing and
 * writing, meet in one reporting lambda.
 */
#include "app/shell/print/PrintSelfTest.h"

#include "platform/AtomicFile.h"
#include "app/shell/print/PrintChannelError.h"

#include <filesystem>

namespace corvelane::PrintSelfTest {

nlohmann::json sampleRequest(const std::string& today) {
    // Captures `today` by reference, which is fine because the lambda is used up before the
    // function returns.
    const auto item = [&](const char* id, const char* title, const char* time, bool done, bool event) {
        return nlohmann::json{{"id", id},     {"title", title}, {"date", today},
                              {"time", time}, {"done", done},   {"event", event}};
    };
    // nlohmann::json turns a braced list into an object when each element is a pair starting with
    // a string, so each entry here must stay a key and a value.
    return {
        {"items",
         nlohmann::json::array({item("debug-1", "打印管线自检任务甲", "09:00", false, false),
                                item("debug-2", "打印管线自检任务乙", "14:30", true, false),
                                item("debug-3", "自检事件条目", "", false, true)})},
        {"options", {{"layout", "list"}, {"anchor", today}, {"blank", false}, {"includeDone", true}}},
        {"orientation", "portrait"},
        {"title", "打印管线自检"},
        {"dateLabel", "待办清单"},
    };
}

bool schedule(const std::map<std::string, std::string>& environment, MainQueue& mainQueue,
              std::shared_ptr<PrintJobQueue> jobs, std::function<std::string()> today, std::ostream& log) {
    auto found = environment.find(kPathVariable);
    // An unset variable and one set to nothing are treated alike: nothing is posted.
    if (found == environment.end() || found->second.empty()) return false;
    // Copied out of the map, since the posted job may run after `environment` is gone.
    const std::filesystem::path path = found->second;
    mainQueue.post([jobs = std::move(jobs), today = std::move(today), path, &log] {
        // Holds the stream by reference, so the copy given to the compose callback still writes to
        // the caller's log.
        const auto report = [&log](const std::exception_ptr& failure) {
            log << kFailurePrefix << printFailureDescription(failure) << std::endl;
        };
        // The day is asked for here, inside the job: scheduled at 23:59 and run after midnight,
        // the sample carries the new day.
        jobs->compose(sampleRequest(today()),
                      [path, report](std::optional<std::string> pdf, std::exception_ptr failure) {
                          // `failure` is tested first because `pdf` is dereferenced below without
                          // a test of its own.
                          if (failure) {
                              report(failure);
                              return;
                          }
                          try {
                              AtomicFile::replace(path, *pdf);
                          } catch (...) {
                              // A write error ends as a log line here instead of leaving the
                              // queue's callback as an exception.
                              report(std::current_exception());
                          }
                      });
    });
    return true;
}

}  // namespace corvelane::PrintSelfTest
