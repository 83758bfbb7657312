/*
 * Both functions return build-time macros as string views, with no lookup and no failure path.
 */
#include "core/account/AccountServiceBaseURL.h"

namespace corvelane {

std::string_view accountServiceDefaultBaseURL() { return CORVELANE_ACCOUNT_BASE_URL; }

std::string_view accountServiceStagingBaseURL() { return CORVELANE_ACCOUNT_STAGING_BASE_URL; }

}  // namespace corvelane
