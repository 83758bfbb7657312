// The failures of the channels that read files the user picked or write
// files of their own: a file the system would not read or write, in the
// domain "CorvelaneFile" with the errno as code (a FIFO, a device or a
// socket picked for an import is "Not a regular file", code EINVAL; a file
// over the import bound is EFBIG), and a file whose bytes are not what was
// asked (not JSON, not UTF-8), in "CorvelaneJSON" with code 1.
// The text form is the one-line domain rendering, e.g.
//   Error Domain=CorvelaneFile Code=2 "No such file or directory: /x" UserInfo={...}
// Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class FileChannelError : public CorvelaneError {
public:
    static constexpr const char* kFileDomain = "CorvelaneFile";
    static constexpr const char* kJSONDomain = "CorvelaneJSON";

    enum class Case {
        file,        // payload: the path; code: the errno
        notRegular,  // payload: the path; code: EINVAL
        encoding,    // payload: the path; the bytes are not UTF-8
        json,        // payload: the parser's description
    };

    static FileChannelError file(int errnoCode, std::string path) {
        return FileChannelError(Case::file, std::move(path), errnoCode);
    }
    static FileChannelError notRegular(std::string path);
    // The failure of readImportFile (app/bridge/LocalFiles.h) for `path`:
    // its EINVAL is notRegular, any other errno a file error.
    static FileChannelError ofImportRead(int errnoCode, std::string path);
    static FileChannelError encoding(std::string path) { return FileChannelError(Case::encoding, std::move(path), 1); }
    static FileChannelError json(std::string description) {
        return FileChannelError(Case::json, std::move(description), 1);
    }

    Case errorCase() const { return case_; }
    const std::string& payload() const { return payload_; }
    long long code() const { return code_; }
    const char* domain() const {
        return case_ == Case::file || case_ == Case::notRegular ? kFileDomain : kJSONDomain;
    }
    std::string describe() const override { return text_; }
    std::string caseName() const override;
    const char* what() const noexcept override { return text_.c_str(); }
    bool operator==(const FileChannelError& other) const {
        return case_ == other.case_ && payload_ == other.payload_ && code_ == other.code_;
    }

private:
    FileChannelError(Case errorCase, std::string payload, long long code);
    Case case_;
    std::string payload_;
    long long code_;
    std::string text_;
};

}  // namespace corvelane
