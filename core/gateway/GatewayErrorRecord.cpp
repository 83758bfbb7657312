/*
 * Turns a caught exception into a short text by rethrowing it to learn its type, then cuts the
 * result by graphemes so that no visible character is split. The pointer must hold an exception.
 */
#include "core/gateway/GatewayErrorRecord.h"

#include "core/engine/CoreEngineError.h"
#include "core/gateway/LocalToolGatewayError.h"
#include "base/ErrorText.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

namespace corvelane {

namespace {

std::string fullText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const LocalToolGatewayError& failure) {
        if (failure.errorCase() == LocalToolGatewayError::Case::sqlite) return "sqlite";
        return failure.describe();
    } catch (const SQLiteTaskStoreError& failure) {
        if (failure.errorCase() == SQLiteTaskStoreError::Case::sqlite) return "sqlite";
        return failure.describe();
    } catch (const CoreEngineError& failure) {
        return describeCase(toRawValue(failure.code()), failure.message());
    } catch (const std::exception& failure) {
        // Handlers are tried from the top, so this general one must stay below the named types, or
        // it would catch any of them that derive from std::exception.
        return failure.what();
    } catch (...) {
        return "unknown";
    }
}

}  // namespace

std::string recordedErrorText(const std::exception_ptr& error) {
    return prefixGraphemes(fullText(error), kRecordedErrorCharacters);
}

}  // namespace corvelane
