// The bridge's own failures, in the error domain "CorvelaneReactBridge" with
// one code space for the whole bridge: 1 a channel name nobody handles, 2 an
// asynchronous channel that reached the synchronous main-thread dispatcher,
// 3 a task channel whose handler let go of its reply without answering.
// Their text form is the one-line domain rendering of domain-and-code errors:
//   Error Domain=CorvelaneReactBridge Code=1 "Unsupported native channel: x" UserInfo={NSLocalizedDescription=Unsupported native channel: x}
// Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <exception>
#include <string>
#include <string_view>

namespace corvelane {

// The one-line text of an error that carries a domain, an integer code and
// a description. The description is written as it is, unescaped.
std::string domainErrorLine(std::string_view domain, long long code, std::string_view description);

class BridgeError : public CorvelaneError {
public:
    static constexpr const char* kDomain = "CorvelaneReactBridge";

    enum class Case {
        unsupportedChannel = 1,    // payload: the channel name as received
        asyncChannel = 2,          // no payload
        taskEndedWithoutReply = 3, // payload: the channel name
    };

    static BridgeError unsupportedChannel(std::string channel) {
        return BridgeError(Case::unsupportedChannel, std::move(channel));
    }
    static BridgeError asyncChannel() { return BridgeError(Case::asyncChannel, {}); }
    static BridgeError taskEndedWithoutReply(std::string channel) {
        return BridgeError(Case::taskEndedWithoutReply, std::move(channel));
    }

    Case errorCase() const { return case_; }
    const std::string& payload() const { return payload_; }
    long long code() const { return static_cast<long long>(case_); }
    // The localized-description entry, e.g. "Unsupported native channel: x".
    std::string localizedDescription() const;
    std::string describe() const override { return text_; }
    std::string caseName() const override;
    const char* what() const noexcept override { return text_.c_str(); }
    bool operator==(const BridgeError& other) const { return case_ == other.case_ && payload_ == other.payload_; }

private:
    BridgeError(Case errorCase, std::string payload);
    Case case_;
    std::string payload_;
    std::string text_;
};

}  // namespace corvelane
