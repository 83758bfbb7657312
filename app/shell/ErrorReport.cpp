/*
 * Turns a caught exception into text by rethrowing it and letting the catch clauses sort it by
 * type. message picks a fixed line for three store errors and leaves the rest to describeError,
 * which rethrows the same pointer. That pointer must not be null.
 */
#include "app/shell/ErrorReport.h"

#include "base/CorvelaneError.h"
#include "core/store/SQLiteTaskStoreError.h"

namespace corvelane::ErrorReport {

std::string describeError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CorvelaneError& failure) {
        return failure.describe();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string message(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SQLiteTaskStoreError& failure) {
        switch (failure.errorCase()) {
        case SQLiteTaskStoreError::Case::noteRevisionConflict: return kNoteRevisionConflict;
        case SQLiteTaskStoreError::Case::invalidTaskTitle: return kInvalidTaskTitle;
        case SQLiteTaskStoreError::Case::invalidNoteTitle: return kInvalidNoteTitle;
        // Other store errors leave the switch and the try block and reach the general line below.
        default: break;
        }
    } catch (...) {
        // Every other error has no text of its own here: the general line
        // below describes it.
    }
    return "本地读写失败：" + describeError(error) + "。未保存的草稿会保留，请重试。";
}

}  // namespace corvelane::ErrorReport
