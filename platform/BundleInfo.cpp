/*
 * Turns the build's text macros into one BundleInfo, built on the first call and handed out by
 * reference afterwards.
 */
#include "platform/BundleInfo.h"

#ifndef CORVELANE_BUNDLE_IDENTIFIER
#define CORVELANE_BUNDLE_IDENTIFIER "app.corvelane.macos"
#endif
#ifndef CORVELANE_DISTRIBUTION
#define CORVELANE_DISTRIBUTION ""
#endif
#ifndef CORVELANE_VERSION
#define CORVELANE_VERSION ""
#endif

namespace corvelane {

namespace {

std::optional<std::string> setting(const char* text) {
    std::string value(text);
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

const BundleInfo& BundleInfo::main() {
    // Initialised once even when several threads arrive together; the reference stays valid until
    // statics are destroyed at exit.
    static const BundleInfo info{setting(CORVELANE_BUNDLE_IDENTIFIER), setting(CORVELANE_DISTRIBUTION),
                                 setting(CORVELANE_VERSION)};
    return info;
}

}  // namespace corvelane
