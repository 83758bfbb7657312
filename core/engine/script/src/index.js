// The core-engine script's entry: the global object CorvelaneCoreEngine
// that the native bridge calls. Every function answers with an envelope
// { ok, data } or { ok: false, error: { code, message } } and never throws.

import { canonicalEventLine as canonicalEventLineData } from "./eventLine.js";
import { enveloped, failure } from "./envelope.js";
import { sortTasksManualOrder as sortTasksManualOrderData } from "./manualOrder.js";
import { parseNoteBody as parseNoteBodyData } from "./noteBody.js";
import { printPages as printPagesEnvelope } from "./printPages.js";
import { expandRecurrence as expandRecurrenceData } from "./recurrence.js";
import { parseTaskDraft as parseTaskDraftData } from "./taskDraft.js";

export const parseNoteBody = enveloped(parseNoteBodyData);
export const canonicalEventLine = enveloped(canonicalEventLineData);
export const expandRecurrence = enveloped(expandRecurrenceData);
export const parseTaskDraft = enveloped(parseTaskDraftData);
export const sortTasksManualOrder = enveloped(sortTasksManualOrderData);

// Print pagination answers with its own envelope; only guard against throws.
export function printPages(request) {
  try {
    return printPagesEnvelope(request);
  } catch (error) {
    return failure(error);
  }
}
