/*
 * Turns a captured exception into text by rethrowing it and letting the catch clauses sort it by
 * type. bridgeErrorText gives the full form; errorDescription picks out the errors that carry a
 * domain and a code, and passes the rest on to bridgeErrorText. Both are noexcept, so an outer try
 * around each absorbs whatever building the text throws.
 */
#include "app/bridge/BridgeErrorText.h"

#include "app/bridge/BridgeError.h"
#include "base/CorvelaneError.h"

#include <cxxabi.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <system_error>

namespace corvelane {

namespace {

// The demangled type of the exception being handled, for values that carry
// no text of their own.
std::string currentExceptionTypeName() {
    // Null when no exception is being handled or when it came from another language's runtime.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return "unknown";
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

}  // namespace

std::string bridgeErrorText(const std::exception_ptr& failure) noexcept {
    try {
        // The order of the clauses matters: the system and JSON errors derive from std::exception,
        // so its clause must follow theirs or their codes would be lost.
        try {
            if (!failure) return "Unknown failure";
            std::rethrow_exception(failure);
        } catch (const CorvelaneError& error) {
            return error.describe();
        } catch (const std::system_error& error) {
            return domainErrorLine(error.code().category().name(), error.code().value(), error.what());
        } catch (const nlohmann::json::exception& error) {
            // A parse error has id 101 and so begins "Error Domain=nlohmann.json Code=101".
            return domainErrorLine("nlohmann.json", error.id, error.what());
        } catch (const std::exception& error) {
            return error.what();
        } catch (...) {
            return "Unknown exception of type " + currentExceptionTypeName();
        }
    } catch (...) {
        // Only an allocation can fail above.
        return "Unknown failure";
    }
}

std::string errorDescription(const std::exception_ptr& failure) noexcept {
    try {
        try {
            // A null pointer skips the rethrow and ends as "Unknown failure" through the last
            // line.
            if (failure) std::rethrow_exception(failure);
        } catch (const BridgeError& error) {
            return error.localizedDescription();
        } catch (const std::system_error& error) {
            return error.what();
        } catch (const nlohmann::json::exception& error) {
            return error.what();
        } catch (...) {
            // Any other error: its text form, below.
        }
    } catch (...) {
        return "Unknown failure";
    }
    return bridgeErrorText(failure);
}

}  // namespace corvelane
