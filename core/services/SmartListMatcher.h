// SmartListMatcher: whether one task meets a smart list's criteria. A pure
// predicate over its arguments; it reads no database and keeps no state, so
// any thread may call it.
//
// An excluded task never matches. Every criterion in force is evaluated; with
// `and_` all must hold, with `or_` one suffices, and a list without criteria
// takes every task. Texts compare as Unicode text (canonically equivalent
// texts are equal); due bounds compare the stored texts whole, with a task
// that has neither due nor scheduled date falling outside every bound.
#pragma once

#include "core/store/Records.h"
#include "core/store/SmartListFilters.h"

#include <set>
#include <string>

namespace corvelane::SmartListMatcher {

// `tags` are the task's tags as the caller supplies them (names or ids); the
// filter's `tag` is looked up among them as text.
bool matches(const TaskRecord& task, const SmartListFilters& filters, const std::set<std::string>& tags,
             SmartListOperator op);

// The task fields that matches() reads for these filters: a record holding
// only these (the others empty) gets the answer a whole record gets. A
// caller that also reads the task to find its tags adds those columns.
TaskColumnSet columnsRead(const SmartListFilters& filters);

}  // namespace corvelane::SmartListMatcher
