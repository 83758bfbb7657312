/*
 * Renders the bridge's failures as text. The constructor builds the whole line once from the code
 * and the description, so what() can hand out a pointer into the stored string without allocating.
 */
#include "app/bridge/BridgeError.h"

namespace corvelane {

std::string domainErrorLine(std::string_view domain, long long code, std::string_view description) {
    std::string line = "Error Domain=";
    line += domain;
    line += " Code=" + std::to_string(code) + " \"";
    line += description;
    line += "\" UserInfo={NSLocalizedDescription=";
    line += description;
    line += "}";
    return line;
}

BridgeError::BridgeError(Case errorCase, std::string payload) : case_(errorCase), payload_(std::move(payload)) {
    // code() and localizedDescription() read case_ and payload_, which the initializer list has
    // already set.
    text_ = domainErrorLine(kDomain, code(), localizedDescription());
}

std::string BridgeError::caseName() const {
    switch (case_) {
        case Case::unsupportedChannel: return "unsupportedChannel";
        case Case::asyncChannel: return "asyncChannel";
        case Case::taskEndedWithoutReply: return "taskEndedWithoutReply";
    }
    // Reached only for a value outside the enumeration; the switch has no default, so compilers
    // can warn about an unhandled case.
    return {};
}

std::string BridgeError::localizedDescription() const {
    switch (case_) {
        case Case::unsupportedChannel: return "Unsupported native channel: " + payload_;
        case Case::asyncChannel: return "Async channel must be handled by userContentController";
        case Case::taskEndedWithoutReply: return "Native task ended without a reply: " + payload_;
    }
    return {};
}

}  // namespace corvelane
