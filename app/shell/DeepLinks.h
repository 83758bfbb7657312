// The two readings of a link in the "corvelane" scheme. CorvelaneURLRoute is
// what the application acts on when the desktop hands it a URL; it always
// gives a route (`unknown` for anything it does not take). CorvelaneDeepLink
// is the reading offered to the core's other clients: it also knows
// "notes" and links without a host, and gives nothing for what it does not
// take. Both are pure functions of the URL text; any thread.
//
// The capture text of a route is the "text" query item decoded once, left
// untrimmed; the prefill of a deep link is decoded a second time, and a text
// that does not survive that second decoding (a lone "%" sent as "%25") is
// empty. A text holding a NUL (U+0000, "%00") refuses the link: the route is
// `unknown`, and there is no deep link (a NUL after the second decoding
// too); every other character stays as sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

struct CorvelaneURLRoute {
    enum class Kind { captureTask, today, compose, unknown };

    Kind kind = Kind::unknown;
    std::string text;  // the capture text; empty for the other kinds

    static CorvelaneURLRoute fromURL(std::string_view url);
    bool operator==(const CorvelaneURLRoute&) const = default;
};

struct CorvelaneDeepLink {
    enum class Kind { voiceCapture, today, compose, notes };

    Kind kind = Kind::today;
    std::string prefill;  // voiceCapture only

    static std::optional<CorvelaneDeepLink> fromURL(std::string_view url);
    bool operator==(const CorvelaneDeepLink&) const = default;
};

}  // namespace corvelane
