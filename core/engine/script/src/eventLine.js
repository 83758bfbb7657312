// Event lines: a list item without a checkbox whose text starts with a day,
//   <indent><bullet> <day>[..<end day>][ <HH:mm>[-<HH:mm>]] <title> [fields]
// and the canonical line the engine writes for an event's fields. Days are
// "yyyy-MM-dd" or a relative word counted from today; fields are #tag,
// ⏰ minutes, 🔁 rule and @layer. A title that would not read back on its own
// is written in double quotes (inner quotes and backslashes escaped with a
// backslash), which reading removes.

import { addDays, dateTime, dayNumber, formatTime, parseDateOrDateTime, parseTime } from "./dates.js";
import { invalidArgument, optionalString, requireObject, requireString } from "./envelope.js";
import { eventFieldRun, textBeforeRun, tokenize, REMINDER, REPEAT } from "./fields.js";
import { ruleFromPhrase } from "./recurrence.js";
import { quote, readQuoted } from "./quoted.js";
import { findTags, isTagName } from "./tags.js";

const RELATIVE_DAYS = new Map([
  ["今天", 0],
  ["明天", 1],
  ["后天", 2],
  ["today", 0],
  ["tomorrow", 1],
]);
const DAY = String.raw`\d{4}-\d{2}-\d{2}|今天|明天|后天|[Tt][Oo][Dd][Aa][Yy]|[Tt][Oo][Mm][Oo][Rr][Rr][Oo][Ww]`;
const HEAD = new RegExp(
  String.raw`^([ \t]*)[-*+] (${DAY})(?:\.\.(${DAY}))?(?:[ \t]+(\d{2}:\d{2})(?:-(\d{2}:\d{2}))?)?(?=\s|$)`,
);
const WHITE = /\s/u;

// { key, explicit } of a day word, or null.
function readDay(word, today) {
  const offset = RELATIVE_DAYS.get(word.toLowerCase());
  if (offset !== undefined) {
    const key = today === null ? null : addDays(today, offset);
    return key === null ? null : { key, explicit: false };
  }
  const parsed = parseDateOrDateTime(word);
  return parsed && parsed.minutes === null ? { key: parsed.key, explicit: true } : null;
}

// The title and the fields after the day and time. A quoted title counts
// only when nothing but fields follows its closing quote.
function readTitleAndFields(rest) {
  if (rest.startsWith('"')) {
    const quoted = readQuoted(rest);
    if (quoted && quoted.after === "") return { title: quoted.title, fields: [], quoted: true };
    if (quoted && WHITE.test(quoted.after[0])) {
      const run = eventFieldRun(quoted.after);
      if (run.start === 0) return { title: quoted.title, fields: run.fields, quoted: true };
    }
  }
  const tokens = tokenize(rest);
  const run = eventFieldRun(rest, tokens);
  return { title: textBeforeRun(rest, tokens, run).trim(), fields: run.fields, quoted: false };
}

// The event of one line, or null when the line is no event line. `today` is
// a day key or null (then relative days make no event).
export function parseEventLine(line, index, today) {
  const head = HEAD.exec(line);
  if (!head) return null;
  const [matched, indent, startWord, endWord, startTime, endTime] = head;
  const start = readDay(startWord, today);
  if (!start) return null;
  const end = endWord === undefined ? null : readDay(endWord, today);
  if (endWord !== undefined && !end) return null;
  const startMinutes = startTime === undefined ? null : parseTime(startTime);
  const endMinutes = endTime === undefined ? null : parseTime(endTime);
  if ((startTime !== undefined && startMinutes === null) || (endTime !== undefined && endMinutes === null)) return null;

  const rest = line.slice(matched.length).trim();
  const { title, fields, quoted } = readTitleAndFields(rest);
  if (title === "" && !quoted) return null;

  const event = { title, startAt: start.key };
  if (startMinutes === null) {
    if (end) event.dueAt = end.key;
  } else {
    event.startAt = dateTime(start.key, startMinutes);
    if (endMinutes !== null) {
      // An end that is not after the start runs into the next day.
      const endKey = end ? end.key : endMinutes > startMinutes ? start.key : addDays(start.key, 1);
      if (endKey !== null) event.dueAt = dateTime(endKey, endMinutes);
    } else if (end) {
      event.dueAt = end.key;
    }
  }
  event.allDay = startMinutes === null;
  if (!start.explicit || (end && !end.explicit)) event.explicitDate = false;

  const tags = [];
  const seen = new Set();
  for (const { name } of findTags(rest)) {
    if (!seen.has(name)) {
      seen.add(name);
      tags.push(name);
    }
  }
  for (const field of fields) {
    if (field.kind === "layer") event.layer = field.value;
    else if (field.kind === "recurrence") event.recurrence = ruleFromPhrase(field.value);
    else if (field.kind === "reminder") event.reminderOffsetMinutes = field.value;
  }
  // Keys in the document's field order.
  const ordered = { title: event.title, startAt: event.startAt };
  if (event.dueAt !== undefined) ordered.dueAt = event.dueAt;
  ordered.allDay = event.allDay;
  if (event.explicitDate !== undefined) ordered.explicitDate = event.explicitDate;
  if (event.layer !== undefined) ordered.layer = event.layer;
  if (event.recurrence !== undefined) ordered.recurrence = event.recurrence;
  if (event.reminderOffsetMinutes !== undefined) ordered.reminderOffsetMinutes = event.reminderOffsetMinutes;
  if (tags.length > 0) ordered.tags = tags;
  ordered.line = index;
  ordered.lines = [index];
  ordered.indent = indent;
  return ordered;
}

// Line breaks inside a value would split the note line in two.
function oneLine(text) {
  return text.replace(/\r\n|\r|\n/g, " ");
}

function readRequestDate(request, key) {
  const value = key === "startAt" ? requireString(request, key) : optionalString(request, key);
  if (value === undefined) return null;
  const parsed = parseDateOrDateTime(value);
  if (!parsed) throw invalidArgument(`${key} must be yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss]`);
  return parsed;
}

// Day, end day and times as the head of the line writes them.
function headText(start, due) {
  if (start.minutes === null) {
    return due ? `${start.key}..${due.key}` : start.key;
  }
  const startTime = formatTime(start.minutes);
  if (!due) return `${start.key} ${startTime}`;
  if (due.minutes === null) return `${start.key}..${due.key} ${startTime}`;
  const dueTime = formatTime(due.minutes);
  const dayGap = dayNumber(due.key) - dayNumber(start.key);
  const readsAlone = (dayGap === 0 && due.minutes > start.minutes) || (dayGap === 1 && due.minutes <= start.minutes);
  return readsAlone ? `${start.key} ${startTime}-${dueTime}` : `${start.key}..${due.key} ${startTime}-${dueTime}`;
}

export function canonicalEventLine(request) {
  requireObject(request);
  const title = oneLine(requireString(request, "title"));
  const indent = requireString(request, "indent");
  if (!/^[ \t]*$/.test(indent)) throw invalidArgument("indent must be spaces and tabs");
  const start = readRequestDate(request, "startAt");
  const due = readRequestDate(request, "dueAt");
  const minutes = request.reminderOffsetMinutes;
  if (minutes !== undefined && minutes !== null && !Number.isSafeInteger(minutes)) {
    throw invalidArgument("reminderOffsetMinutes must be an integer");
  }
  const recurrence = optionalString(request, "recurrence");
  const layer = optionalString(request, "layer");
  const tags = request.tags;
  if (tags !== undefined && tags !== null && !(Array.isArray(tags) && tags.every((tag) => typeof tag === "string"))) {
    throw invalidArgument("tags must be a list of strings");
  }

  // Tags the title already shows are not repeated; names that cannot be
  // written as a tag are left out rather than break the line.
  const titleTags = new Set(findTags(title).map((tag) => tag.name));
  const written = [];
  let tagFields = "";
  for (const tag of tags || []) {
    if (isTagName(tag) && !titleTags.has(tag)) {
      titleTags.add(tag);
      written.push(tag);
      tagFields += ` #${tag}`;
    }
  }
  let otherFields = "";
  if (minutes !== undefined && minutes !== null) otherFields += ` ${REMINDER} ${minutes}`;
  const rule = recurrence === undefined ? "" : oneLine(recurrence).trim();
  if (rule !== "") otherFields += ` ${REPEAT} ${rule}`;
  if (layer !== undefined && layer !== "" && !/\s/u.test(layer)) otherFields += ` @${layer}`;

  const head = `${indent}- ${headText(start, due)} `;
  const plain = head + title + tagFields + otherFields;
  const parsed = parseEventLine(plain, 0, null);
  const titleText = parsed && parsed.title === title && title.trim() === title ? title : quote(title);
  const line = head + titleText + tagFields + otherFields;
  // A backtick in the title and another in a later field make inline code
  // of everything between them, tags included, and the tags would be lost
  // when the line is read back; such a line takes its tags last, where no
  // later field can close the span around them.
  if (written.length > 0 && !readsTags(line, written)) return head + titleText + otherFields + tagFields;
  return line;
}

function readsTags(line, tags) {
  const event = parseEventLine(line, 0, null);
  const read = new Set((event && event.tags) || []);
  return tags.every((tag) => read.has(tag));
}
