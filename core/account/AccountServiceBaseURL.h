// The account service's base URLs, fixed when the program is built
// (CORVELANE_ACCOUNT_BASE_URL and CORVELANE_ACCOUNT_STAGING_BASE_URL in
// CMake). Both are "https" URLs without a path. The production one is also
// what a stored session without a base URL falls back to, so a session
// written before the field existed still reaches the service that issued it.
// Constants; any thread.
#pragma once

#include <string_view>

namespace corvelane {

std::string_view accountServiceDefaultBaseURL();
std::string_view accountServiceStagingBaseURL();

}  // namespace corvelane
