// Why a "fetch_url" request failed, with the fixed text the page shows:
// http-404: 订阅地址返回非 2xx, network: <transport text>,
// invalid-url: 仅支持 http(s) 订阅地址, payload-too-large: 订阅内容超过 20MB.
// Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class FetchURLError : public CorvelaneError {
public:
    enum class Case { httpStatus, network, invalidURL, payloadTooLarge };

    static FetchURLError httpStatus(long status) { return {Case::httpStatus, status, {}}; }
    static FetchURLError network(std::string text) { return {Case::network, 0, std::move(text)}; }
    static FetchURLError invalidURL() { return {Case::invalidURL, 0, {}}; }
    static FetchURLError payloadTooLarge() { return {Case::payloadTooLarge, 0, {}}; }

    Case errorCase() const { return case_; }
    long status() const { return status_; }
    const std::string& text() const { return text_; }
    std::string caseName() const override;
    std::string describe() const override { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    bool operator==(const FetchURLError& other) const {
        return case_ == other.case_ && status_ == other.status_ && text_ == other.text_;
    }

private:
    FetchURLError(Case errorCase, long status, std::string text);

    Case case_;
    long status_;
    std::string text_;
    std::string description_;
};

}  // namespace corvelane
