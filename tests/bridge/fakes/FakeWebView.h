// A web view for bridge tests: it records every script it is asked to
// evaluate (or hands it to a sink), shows the address it is given, and can be
// closed. Main thread, like a real view.
#pragma once

#include "app/bridge/BridgeWebView.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvelane::test {

class FakeWebView final : public BridgeWebView {
public:
    static constexpr const char* kAppPage = "corvelane://app/index.html";

    explicit FakeWebView(std::string uri = kAppPage) : uri_(std::move(uri)) {}

    void evaluateScript(const std::string& script) override {
        if (sink_) {
            sink_(script);
        } else {
            scripts_.push_back(script);
        }
    }
    std::string uri() const override { return uri_; }
    bool isClosed() const override { return closed_; }

    void close() { closed_ = true; }
    // Scripts go to `sink` instead of being recorded.
    void setSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    const std::vector<std::string>& scripts() const { return scripts_; }
    void clear() { scripts_.clear(); }

private:
    std::string uri_;
    bool closed_ = false;
    std::function<void(const std::string&)> sink_;
    std::vector<std::string> scripts_;
};

}  // namespace corvelane::test
