// Base64 (RFC 4648) in the two forms the program speaks: the standard one
// ("+" and "/", "=" padding), as attachments, the user defaults file and
// print previews carry bytes, and the URL-safe one without padding ("-" and
// "_"), as the gateway's tokens are written.
//
// Decoding is strict: the text's length is a multiple of four, padding only
// closes it, and any other byte, a blank or a line break included, makes the
// text undecodable, so pasted data that a lenient decoder would half-read is
// refused whole instead.
//
// Encoding writes straight into the one string it returns (sized once, never
// copied on the way), so encoding a secret leaves no stray copy behind.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane::Base64 {

enum class Form {
    // "+" and "/", padded with "=" to a multiple of four.
    standard,
    // "-" and "_", no padding.
    urlUnpadded,
};

std::string encode(std::string_view bytes, Form form = Form::standard);
std::string encode(const unsigned char* bytes, std::size_t count, Form form = Form::standard);

// The bytes of a strict, padded standard text, or nothing. The empty text
// decodes to no bytes.
std::optional<std::string> decode(std::string_view text);

}  // namespace corvelane::Base64
