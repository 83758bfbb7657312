// The client object of the agent service: the service's base URL, the access
// token sent with its requests, and the HTTP operation it would send them
// through (the one the sync client uses). It defines no requests yet; it
// only keeps what a request needs, all fixed when it is made, and shares
// ownership of the session with its other users. Held through
// std::shared_ptr; any thread (the fields never change).
#pragma once

#include "platform/net/SyncURLSession.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace corvelane {

class AgentV1Client {
public:
    // Throws std::invalid_argument without a session.
    AgentV1Client(std::string baseURL, std::string token, std::shared_ptr<platform::SyncURLSession> session)
        : baseURL_(std::move(baseURL)), token_(std::move(token)), session_(std::move(session)) {
        if (!session_) throw std::invalid_argument("AgentV1Client needs a URL session.");
    }

    const std::string& baseURL() const { return baseURL_; }
    const std::string& token() const { return token_; }
    platform::SyncURLSession& session() const { return *session_; }

private:
    const std::string baseURL_;
    const std::string token_;
    const std::shared_ptr<platform::SyncURLSession> session_;
};

}  // namespace corvelane
