// A reader of the objects of a PDF file as they stand in its bytes, for
// copying pages from one file into another without decoding or redrawing
// them. It follows files with cross-reference tables (incremental updates
// included), which is what WebKit's printer and cairo write; a file with
// cross-reference streams, object streams or encryption is not opened
// (`open` gives nothing) and the caller takes another way.
//
// Spans are views into the bytes given to `open`, which must outlive the
// reader. Objects are found through the table and parsed on each request.
// No state besides the table: any thread, one call at a time per object.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane::platform {

// The syntax pieces the copier needs: tokens, whole objects, dictionary
// entries, references.
namespace pdfsyntax {

// The position after white space and comments from `pos`.
std::size_t skipSpace(std::string_view text, std::size_t pos);
// The end of the one object (a number, reference, name, string, array,
// dictionary or keyword) that starts at or after `pos`; npos when it is
// cut off or unbalanced.
std::size_t objectEnd(std::string_view text, std::size_t pos);
// The entries of a dictionary (`text` starts with "<<" after white space),
// in order, as key names with their "/" and value spans; nothing when it is
// not a well-formed dictionary.
struct Entry {
    std::string_view key;
    std::string_view value;
};
std::optional<std::vector<Entry>> entries(std::string_view dictionary);
// The elements of an array ("[" ... "]"); nothing when it is not one.
std::optional<std::vector<std::string_view>> elements(std::string_view array);
// The object number of a reference "N G R", else nothing.
std::optional<int> reference(std::string_view value);
// Calls `rewrite(number)` for each reference in `text` and returns the text
// with each reference replaced by what it returned; strings, names and
// comments are copied as they stand. Nothing when `rewrite` gives nothing.
std::optional<std::string> replaceReferences(std::string_view text,
                                             const std::function<std::optional<std::string>(int)>& rewrite);

}  // namespace pdfsyntax

class PdfFile {
public:
    static std::optional<PdfFile> open(std::string_view bytes);

    struct Object {
        std::string_view value;                  // the object's value (a dictionary for a stream)
        std::optional<std::string_view> stream;  // the stream's bytes as stored
    };
    // Object `number`, or nothing when the table lists no such object or its
    // bytes are not where the table says.
    std::optional<Object> object(int number) const;
    // Whether the table lists object `number` as in use.
    bool listed(int number) const;
    // `value` itself, or the value of the object it refers to.
    std::optional<std::string_view> resolve(std::string_view value) const;
    // The value for `key` ("/Name") in a dictionary (resolved when it is a
    // reference); nothing when absent.
    std::optional<std::string_view> lookup(std::string_view dictionary, std::string_view key) const;

    std::string_view trailer() const { return trailer_; }
    // "1.4" from the header "%PDF-1.4".
    std::string_view version() const { return version_; }

private:
    std::string_view bytes_;
    std::string_view trailer_;
    std::string_view version_;
    std::vector<std::size_t> offsets_;  // by object number; npos when free or absent
};

}  // namespace corvelane::platform
