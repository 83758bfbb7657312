// The repair body of the note cascade healing is not built yet. Until it is,
// the healing fails here before writing anything, so no store is marked as
// healed without having been repaired: the first opening after the repair
// exists runs it.
#include "core/services/NoteCascadeHealing.h"

#include "core/store/SQLiteTaskStoreError.h"

namespace corvelane {

NoteCascadeHealResult repairNoteCascadeOrphans(SQLiteTaskStore&, const std::string&, const std::string&,
                                               const std::string&) {
    throw SQLiteTaskStoreError::sqlite("Note cascade repair is not available.");
}

}  // namespace corvelane
