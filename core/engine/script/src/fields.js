// The trailing run of fields at the end of a task line or an event line.
// A line's text is split into white-space separated tokens; the field run is
// the longest suffix of tokens that reads entirely as fields, so the title
// before it is always a contiguous, untouched part of the text. A recurrence
// field takes every token up to the next field marker.

import { parseDateOrDateTime, parseTime, dateTime, isDayKey } from "./dates.js";
import { tagToken } from "./tags.js";

const TOKEN = /\S+/gu;

export function tokenize(text) {
  const tokens = [];
  TOKEN.lastIndex = 0;
  let match;
  while ((match = TOKEN.exec(text)) !== null) {
    tokens.push({ text: match[0], start: match.index, end: match.index + match[0].length });
  }
  return tokens;
}

// Marker emoji may carry a variation selector.
function bare(token) {
  return token.endsWith("\uFE0F") ? token.slice(0, -1) : token;
}

export const SCHEDULED = "\u23F3"; // ⏳
export const DUE = "\u{1F4C5}"; // 📅
export const REPEAT = "\u{1F501}"; // 🔁
export const REMINDER = "\u23F0"; // ⏰

// A task date field's value: "yyyy-MM-dd", or "yyyy-MM-dd HH:mm" over two
// tokens, or "yyyy-MM-ddTHH:mm[:ss]"; written as a day key or
// "yyyy-MM-ddTHH:mm:00".
function readTaskDate(tokens, at) {
  if (at >= tokens.length) return null;
  const first = tokens[at].text;
  if (isDayKey(first) && at + 1 < tokens.length) {
    const minutes = parseTime(tokens[at + 1].text);
    if (minutes !== null) return { value: dateTime(first, minutes), used: 2, alone: first };
  }
  const parsed = parseDateOrDateTime(first);
  if (!parsed) return null;
  return { value: parsed.minutes === null ? parsed.key : dateTime(parsed.key, parsed.minutes), used: 1 };
}

function nextMarkers(tokens, isMarker) {
  const next = new Int32Array(tokens.length + 1);
  next[tokens.length] = tokens.length;
  for (let i = tokens.length - 1; i >= 0; i--) next[i] = isMarker(tokens[i].text) ? i : next[i + 1];
  return next;
}

// Runs the suffix analysis: `readField(i, ok, next)` returns the field at
// token i whose following tokens already read as fields, or null.
function fieldRun(tokens, isMarker, readField) {
  const n = tokens.length;
  const ok = new Uint8Array(n + 1);
  const steps = new Array(n);
  ok[n] = 1;
  const next = nextMarkers(tokens, isMarker);
  for (let i = n - 1; i >= 0; i--) {
    const step = readField(i, ok, next);
    if (step) {
      ok[i] = 1;
      steps[i] = step;
    }
  }
  let start = 0;
  while (!ok[start]) start++;
  const fields = [];
  for (let i = start; i < n; i = steps[i].next) fields.push(steps[i]);
  return { start, fields };
}

function recurrenceField(tokens, text, i, ok, next) {
  const end = next[i + 1];
  if (end <= i + 1 || !ok[end]) return null;
  return { kind: "recurrence", value: text.slice(tokens[i + 1].start, tokens[end - 1].end), next: end };
}

function isTaskMarker(token) {
  const marker = bare(token);
  return marker === SCHEDULED || marker === DUE || marker === REPEAT || tagToken(token) !== null;
}

// Fields of a task line: ⏳ date, 📅 date, 🔁 rule, #tag.
export function taskFieldRun(text, tokens = tokenize(text)) {
  return fieldRun(tokens, isTaskMarker, (i, ok, next) => {
    const token = tokens[i].text;
    const tag = tagToken(token);
    if (tag !== null) return ok[i + 1] ? { kind: "tag", value: tag, next: i + 1 } : null;
    const marker = bare(token);
    if (marker === SCHEDULED || marker === DUE) {
      const kind = marker === SCHEDULED ? "scheduled" : "due";
      const date = readTaskDate(tokens, i + 1);
      if (!date) return null;
      if (ok[i + 1 + date.used]) return { kind, value: date.value, next: i + 1 + date.used };
      // "yyyy-MM-dd HH:mm" may also be a day followed by something else.
      if (date.used === 2 && ok[i + 2]) return { kind, value: date.alone, next: i + 2 };
      return null;
    }
    if (marker === REPEAT) return recurrenceField(tokens, text, i, ok, next);
    return null;
  });
}

const INTEGER = /^-?\d{1,15}$/;

function isEventMarker(token) {
  const marker = bare(token);
  return (
    marker === REMINDER || marker === REPEAT || tagToken(token) !== null || (token.length > 1 && token[0] === "@")
  );
}

// Fields of an event line: #tag, ⏰ minutes, 🔁 rule, @layer.
export function eventFieldRun(text, tokens = tokenize(text)) {
  return fieldRun(tokens, isEventMarker, (i, ok, next) => {
    const token = tokens[i].text;
    const tag = tagToken(token);
    if (tag !== null) return ok[i + 1] ? { kind: "tag", value: tag, next: i + 1 } : null;
    if (token.length > 1 && token[0] === "@") return ok[i + 1] ? { kind: "layer", value: token.slice(1), next: i + 1 } : null;
    const marker = bare(token);
    if (marker === REMINDER) {
      if (i + 1 >= tokens.length || !INTEGER.test(tokens[i + 1].text) || !ok[i + 2]) return null;
      return { kind: "reminder", value: Number(tokens[i + 1].text), next: i + 2 };
    }
    if (marker === REPEAT) return recurrenceField(tokens, text, i, ok, next);
    return null;
  });
}

// The text before the field run, without its trailing white space.
export function textBeforeRun(text, tokens, run) {
  if (run.start >= tokens.length) return text;
  return text.slice(0, tokens[run.start].start).trimEnd();
}
