/*
 * Composes the page's text once, in the constructor, from the case and its status or transport
 * text. The what() pointer therefore refers to the object's own string and lives as long as it
 * does.
 */
#include "app/sources/channels/FetchURLError.h"

namespace corvelane {

FetchURLError::FetchURLError(Case errorCase, long status, std::string text)
    : case_(errorCase), status_(status), text_(std::move(text)) {
    switch (case_) {
        case Case::httpStatus: description_ = "http-" + std::to_string(status_) + ": 订阅地址返回非 2xx"; break;
        case Case::network: description_ = "network: " + text_; break;
        case Case::invalidURL: description_ = "invalid-url: 仅支持 http(s) 订阅地址"; break;
        case Case::payloadTooLarge: description_ = "payload-too-large: 订阅内容超过 20MB"; break;
    }
}

std::string FetchURLError::caseName() const {
    switch (case_) {
        case Case::httpStatus: return "httpStatus";
        case Case::network: return "network";
        case Case::invalidURL: return "invalidURL";
        case Case::payloadTooLarge: return "payloadTooLarge";
    }
    // A value outside the enumeration is named as a network failure.
    return "network";
}

}  // namespace corvelane
