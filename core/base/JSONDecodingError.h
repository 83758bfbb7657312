// The error of turning a JSON document into one of the system's decoded
// values (JSONValue, the sync wire records). It names the cause and the
// coding path of the value at fault, such as "changes[2].payload", so a
// refused response can be traced to one key. The text form follows the other
// error enumerations: keyNotFound("server_time").
//
// A plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class JSONDecodingError : public CorvelaneError {
public:
    enum class Case {
        // A present value of a type the field does not take.
        typeMismatch,
        // A required key holding JSON null.
        valueNotFound,
        // A required key that is missing.
        keyNotFound,
        // A text that is not JSON at all; the payload is the parser's message.
        dataCorrupted,
        // Objects and arrays nested beyond the program's bound
        // (kMaxJSONNesting), in a text read or a value to be written (the
        // writers refuse with this error too); the payload is the path of
        // the first container beyond it.
        nestingTooDeep,
    };

    JSONDecodingError(Case errorCase, std::string payload);

    static JSONDecodingError typeMismatch(std::string path) { return {Case::typeMismatch, std::move(path)}; }
    static JSONDecodingError valueNotFound(std::string path) { return {Case::valueNotFound, std::move(path)}; }
    static JSONDecodingError keyNotFound(std::string path) { return {Case::keyNotFound, std::move(path)}; }
    static JSONDecodingError dataCorrupted(std::string message) { return {Case::dataCorrupted, std::move(message)}; }
    static JSONDecodingError nestingTooDeep(std::string path) { return {Case::nestingTooDeep, std::move(path)}; }

    Case errorCase() const { return case_; }
    // The coding path, or the parser's message for dataCorrupted.
    const std::string& payload() const { return payload_; }
    static const char* caseName(Case errorCase);
    std::string caseName() const override { return caseName(case_); }

    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const JSONDecodingError& other) const {
        return case_ == other.case_ && payload_ == other.payload_;
    }

private:
    Case case_;
    std::string payload_;
    std::string text_;
};

}  // namespace corvelane
