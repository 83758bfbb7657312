// The print pipeline's self-test at launch: when CORVELANE_PRINT_DEBUG_PATH
// holds a path, a fixed sample job (three entries for today, portrait, the
// paper title "打印管线自检", the date label "待办清单") is composed through
// the shared print queue after the launch and written to that path, replacing
// the file atomically. No folder is made; a failure (composition or write)
// gives the one line "Corvelane 打印自检失败：<description>" on the log and
// nothing else. Nothing runs when the variable is absent or empty.
// Main context only.
#pragma once

#include "app/bridge/MainQueue.h"
#include "app/shell/print/PrintComposition.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace corvelane::PrintSelfTest {

inline constexpr const char* kPathVariable = "CORVELANE_PRINT_DEBUG_PATH";
inline constexpr const char* kFailurePrefix = "Corvelane 打印自检失败：";

// The sample request for the day key `today` ("yyyy-MM-dd").
nlohmann::json sampleRequest(const std::string& today);

// True when the job was queued on `mainQueue`. `today` is read when the job
// runs; `log` must outlive it.
bool schedule(const std::map<std::string, std::string>& environment, MainQueue& mainQueue,
              std::shared_ptr<PrintJobQueue> jobs, std::function<std::string()> today, std::ostream& log);

}  // namespace corvelane::PrintSelfTest
