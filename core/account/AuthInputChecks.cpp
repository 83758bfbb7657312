/*
 * Both checks share one path: refuse invalid UTF-8, trim, then match the whole remainder against a
 * pattern compiled on first use and kept from then on. Callers must send on the returned text and
 * not their input, since only the returned text is trimmed.
 */
#include "core/account/AuthInputChecks.h"

#include "core/base/Text.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace corvelane {

namespace {

// Compiled once; a RegexPattern may make matchers on any thread.
std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, parseError, status));
    if (U_FAILURE(status)) std::abort();  // the patterns are constants of this file
    return compiled;
}

bool matchesWhole(const icu::RegexPattern& pattern, const std::string& text) {
    const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to `subject` without copying it, so the subject must be declared first
    // and outlive it.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(subject, status));
    if (U_FAILURE(status)) return false;
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

std::optional<std::string> validated(const icu::RegexPattern& pattern, std::string_view text) {
    // This must come first: the conversion to UTF-16 replaces broken bytes with U+FFFD, which the
    // e-mail pattern would accept.
    if (!isValidUTF8(text)) return std::nullopt;
    std::string value = trimmed(text);
    if (!matchesWhole(pattern, value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> validatedEmail(std::string_view email) {
    static const auto pattern = compile(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$");
    return validated(*pattern, email);
}

// " 123456 " gives "123456"; "12345" and "123 456" give none.
std::optional<std::string> validatedCode(std::string_view code) {
    static const auto pattern = compile(u"^\\d{6}$");
    return validated(*pattern, code);
}

}  // namespace corvelane
