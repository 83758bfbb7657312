// The one rule for a remote change that the store refused: does it stop the
// pull before the page's cursor is saved, or is it skipped and counted?
//
// A refusal of the change's content (malformed, another workspace, a bad
// field, a filters document that does not decode, a constraint the row
// breaks) is skipped: applying it again would fail the same way, so holding
// the cursor for it would wedge sync for good. A failure of the storage
// itself (busy, locked, I/O, full, out of memory, read-only, cannot open,
// interrupted) passes: the change is sound and the next run must see it
// again, so the cursor must not move past it. Re-applying the changes of a
// page before it is harmless because the store compares sequences.
//
// Used by the sync coordinator's pull and by the interface's entry for
// remote changes. Pure function; any thread.
#pragma once

#include <exception>

namespace corvelane {

enum class RemoteChangeFailure {
    // Count the change as skipped and go on with the next one.
    skipChange,
    // Stop before the cursor moves; the change is applied by a later run.
    stopBeforeCursor,
};

RemoteChangeFailure classifyRemoteChangeFailure(const std::exception_ptr& error);

// Whether a SQLite primary result code is a storage failure that passes.
bool isPassingSQLiteResult(int resultCode);

}  // namespace corvelane
