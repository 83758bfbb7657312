// Reads one line typed into quick capture: "#tag" tags, a due day and a time
// of day, in Chinese or English, counted from today by civil-date
// arithmetic. What is recognised is taken out of the title and reported as
// highlight spans (UTF-16 offsets, end exclusive).

import { addDays, formatTime, isDayKey, parseDayKey, weekdayIndex } from "./dates.js";
import { invalidArgument } from "./envelope.js";
import { findTags } from "./tags.js";

const DIGIT = /\d/;
const CJK = /[\u4e00-\u9fff]/;
const LETTER = /[a-z]/i;

// The character before a match, or "" at the start.
function before(text, match) {
  return match.index > 0 ? text[match.index - 1] : "";
}

const CHINESE_WEEKDAYS = { 一: 0, 二: 1, 三: 2, 四: 3, 五: 4, 六: 5, 日: 6, 天: 6 };
const ENGLISH_WEEKDAYS = [
  ["monday", 0], ["mon", 0],
  ["tuesday", 1], ["tues", 1], ["tue", 1],
  ["wednesday", 2], ["wed", 2],
  ["thursday", 3], ["thurs", 3], ["thur", 3], ["thu", 3],
  ["friday", 4], ["fri", 4],
  ["saturday", 5], ["sat", 5],
  ["sunday", 6], ["sun", 6],
];
const ENGLISH_WEEKDAY = ENGLISH_WEEKDAYS.map(([word]) => word).join("|");
const WEEKDAY_INDEX = new Map(ENGLISH_WEEKDAYS);

// Day patterns; each match gives the day key through `resolve`.
const DAY_PATTERNS = [
  {
    when: DIGIT,
    pattern: /(\d{4}-\d{2}-\d{2})(?!\d)/g,
    resolve: (match, today, text) => (isDayKey(match[1]) && !/[\d-]/.test(before(text, match)) ? match[1] : null),
  },
  {
    when: CJK,
    pattern: /今天|明天|后天/g,
    resolve: (match, today) => addDays(today, { 今天: 0, 明天: 1, 后天: 2 }[match[0]]),
  },
  {
    when: CJK,
    pattern: /下(?:周|星期)([一二三四五六日天])/g,
    resolve: (match, today) => nextWeek(today, CHINESE_WEEKDAYS[match[1]]),
  },
  {
    // "每周一" repeats and "上周一" lies in the past: neither is a due day.
    when: CJK,
    pattern: /(?:周|星期)([一二三四五六日天])/g,
    resolve: (match, today, text) =>
      "每上下".includes(before(text, match)) && before(text, match) !== ""
        ? null
        : comingWeekday(today, CHINESE_WEEKDAYS[match[1]]),
  },
  {
    when: LETTER,
    pattern: /\b(today|tomorrow)\b/gi,
    resolve: (match, today) => addDays(today, match[1].toLowerCase() === "today" ? 0 : 1),
  },
  {
    when: LETTER,
    pattern: new RegExp(String.raw`\bnext\s+(${ENGLISH_WEEKDAY})\b`, "gi"),
    resolve: (match, today) => nextWeek(today, WEEKDAY_INDEX.get(match[1].toLowerCase())),
  },
  {
    // Inside "next fri" the earlier match of the pattern above wins.
    when: LETTER,
    pattern: new RegExp(String.raw`\b(${ENGLISH_WEEKDAY})\b`, "gi"),
    resolve: (match, today) => comingWeekday(today, WEEKDAY_INDEX.get(match[1].toLowerCase())),
  },
];

const PERIOD = String.raw`(?:(上午|早上|早晨|中午|下午|傍晚|晚上)\s*)?`;
// Time patterns; each match gives minutes since midnight through `resolve`.
const TIME_PATTERNS = [
  {
    when: CJK,
    pattern: new RegExp(PERIOD + String.raw`(\d{1,2})点(?:(半)|(\d{1,2})分?)?`, "g"),
    resolve: (match) => {
      const minutes = match[3] ? 30 : match[4] ? Number(match[4]) : 0;
      return clock(withPeriod(Number(match[2]), match[1]), minutes);
    },
  },
  {
    when: DIGIT,
    pattern: /\b(\d{1,2})(?::(\d{2}))?\s?(am|pm)\b/gi,
    resolve: (match) => {
      const hour = Number(match[1]);
      if (hour < 1 || hour > 12) return null;
      const base = hour % 12;
      return clock(match[3].toLowerCase() === "pm" ? base + 12 : base, match[2] ? Number(match[2]) : 0);
    },
  },
  {
    when: DIGIT,
    pattern: new RegExp(PERIOD + String.raw`(\d{1,2}):(\d{2})(?![\d:])`, "g"),
    resolve: (match, today, text) => {
      // "v2:30" is no time: the hour must not continue a word or a number.
      const at = match.index + match[0].length - match[2].length - match[3].length - 1;
      if (/[\w:]/.test(text[at - 1] || "")) return null;
      return clock(withPeriod(Number(match[2]), match[1]), Number(match[3]));
    },
  },
];

// Minutes since midnight; midnight at the end of the day ("24:00", "晚上12点")
// is 1440, the next day's 00:00.
function clock(hours, minutes) {
  if (!Number.isInteger(hours) || hours < 0 || minutes < 0 || minutes > 59) return null;
  if (hours > 23 && !(hours === 24 && minutes === 0)) return null;
  return hours * 60 + minutes;
}

const MINUTES_PER_DAY = 24 * 60;

// The 24-hour hour of "下午 3点" and the like.
function withPeriod(hour, period) {
  switch (period) {
    case "下午":
    case "傍晚":
    case "晚上":
      // Twelve in the evening is the midnight that ends the day.
      if (hour === 12) return period === "晚上" ? 24 : 12;
      return hour < 12 ? hour + 12 : hour;
    case "中午":
      return hour < 11 ? hour + 12 : hour;
    case "上午":
    case "早上":
    case "早晨":
      return hour;
    default:
      return hour;
  }
}

// The first day on or after today with the weekday (0 = Monday).
function comingWeekday(today, weekday) {
  return addDays(today, (weekday - weekdayIndex(today) + 7) % 7);
}

// The weekday in the week after this one (weeks start on Monday).
function nextWeek(today, weekday) {
  return addDays(today, 7 - weekdayIndex(today) + weekday);
}

function overlaps(span, taken) {
  return taken.some((other) => span.start < other.end && other.start < span.end);
}

// The earliest match of any pattern that resolves and does not overlap a
// span already taken.
function firstMatch(text, patterns, today, taken) {
  let best = null;
  for (const { when, pattern, resolve } of patterns) {
    if (!when.test(text)) continue;
    pattern.lastIndex = 0;
    let match;
    while ((match = pattern.exec(text)) !== null) {
      if (match[0] === "") {
        pattern.lastIndex++;
        continue;
      }
      const span = { start: match.index, end: match.index + match[0].length };
      if (best && span.start >= best.start) break;
      if (overlaps(span, taken)) continue;
      const value = resolve(match, today, text);
      if (value === null || value === undefined) continue;
      best = { ...span, value, text: match[0] };
      break;
    }
  }
  return best;
}

function trimSpan(text, span) {
  // Periods like "下午 " may bring leading blanks into a match.
  let { start, end } = span;
  while (start < end && /\s/u.test(text[start])) start++;
  while (end > start && /\s/u.test(text[end - 1])) end--;
  return { ...span, start, end, text: text.slice(start, end) };
}

// The start of an "at" (a word of its own) or "在" standing right before
// `start`, with the blanks between; `start` itself when there is none or
// when the word belongs to another highlight.
function danglingWordStart(text, start, highlights) {
  let end = start;
  while (end > 0 && /\s/u.test(text[end - 1])) end--;
  let wordStart = -1;
  if (end >= 1 && text[end - 1] === "在") {
    wordStart = end - 1;
  } else if (end < start && end >= 2 && /^at$/i.test(text.slice(end - 2, end))) {
    const previous = end - 3 >= 0 ? text[end - 3] : "";
    if (previous === "" || /\s/u.test(previous)) wordStart = end - 2;
  }
  if (wordStart < 0) return start;
  if (highlights.some((span) => span.kind !== "time" && span.start < end && wordStart < span.end)) return start;
  return wordStart;
}

export function parseTaskDraft(text, today) {
  if (typeof text !== "string") throw invalidArgument("text must be a string");
  if (typeof today !== "string" || !parseDayKey(today)) throw invalidArgument("today must be a day key yyyy-MM-dd");

  const highlights = [];
  const tags = [];
  const seen = new Set();
  for (const tag of findTags(text)) {
    highlights.push({ start: tag.start, end: tag.end, kind: "tag", text: text.slice(tag.start, tag.end) });
    if (!seen.has(tag.name)) {
      seen.add(tag.name);
      tags.push(tag.name);
    }
  }
  let dueDate = "";
  let dueTime = "";
  const day = firstMatch(text, DAY_PATTERNS, today, highlights);
  if (day) {
    highlights.push({ start: day.start, end: day.end, kind: "date", text: day.text });
    dueDate = day.value;
  }
  const time = firstMatch(text, TIME_PATTERNS, today, highlights);
  // Where the title loses the time: its span, and an "at" / "在" left
  // dangling right before it ("call bob at 9:30").
  let timeCut = null;
  if (time) {
    const span = trimSpan(text, time);
    highlights.push({ start: span.start, end: span.end, kind: "time", text: span.text });
    timeCut = { start: danglingWordStart(text, span.start, highlights), end: span.end };
    // A time of day alone means today; the midnight that ends a day is the
    // next day's 00:00.
    if (dueDate === "") dueDate = today;
    if (time.value >= MINUTES_PER_DAY) dueDate = addDays(dueDate, 1);
    dueTime = formatTime(time.value % MINUTES_PER_DAY);
  }
  highlights.sort((a, b) => a.start - b.start);

  let title = "";
  let at = 0;
  for (const span of highlights) {
    const start = timeCut && span.kind === "time" ? timeCut.start : span.start;
    title += `${text.slice(at, Math.max(at, start))} `;
    at = span.end;
  }
  title = (title + text.slice(at)).replace(/\s+/gu, " ").trim();

  const draft = { title, tags, dueDate, dueTime };
  if (dueDate !== "") draft.dueAt = dueTime === "" ? dueDate : `${dueDate}T${dueTime}:00`;
  draft.highlights = highlights;
  return draft;
}
