// Recurrence rules: the subset of iCalendar RRULE text the store's rules
// read (only FREQ, INTERVAL and UNTIL take part in the arithmetic; other
// parts survive in the normalised text), the everyday phrases the engine
// turns into rule text, and the expansion of a rule into day keys.

import { daysInMonth, dayKeyFromNumber, dayNumber, formatDayKey, isDayKey, parseDayKey } from "./dates.js";
import { invalidArgument, requireObject, requireString } from "./envelope.js";

const FREQUENCIES = ["DAILY", "WEEKLY", "MONTHLY", "YEARLY"];
const REPEAT_SIGN = "\u{1F501}";

// The canonical rule text, or null when the text is no usable rule.
export function normalizedRule(text) {
  if (typeof text !== "string") return null;
  let rest = text.trim();
  if (rest === "") return null;
  if (rest.startsWith("repeat::")) rest = rest.slice(8).trim();
  if (rest.startsWith(REPEAT_SIGN)) rest = rest.slice(REPEAT_SIGN.length).trim();
  if (rest.toUpperCase().startsWith("RRULE:")) rest = rest.slice(6);
  const pieces = rest
    .split(";")
    .filter((piece) => piece !== "")
    .map((piece) => piece.trim().toUpperCase());
  if (!pieces.some((piece) => FREQUENCIES.some((frequency) => piece.startsWith(`FREQ=${frequency}`)))) return null;
  return `RRULE:${pieces.join(";")}`;
}

const INTERVAL_TEXT = /^[+-]?\d+$/;
const INT64_MAX = 9223372036854775807n;
const INT64_MIN = -9223372036854775808n;

function readInterval(value) {
  if (value === undefined || !INTERVAL_TEXT.test(value)) return 1n;
  const interval = BigInt(value);
  if (interval > INT64_MAX || interval < INT64_MIN || interval < 2n) return 1n;
  return interval;
}

// { frequency, interval (BigInt), untilKey, normalized }, or null.
export function parseRule(text) {
  const normalized = normalizedRule(text);
  if (normalized === null) return null;
  const parts = new Map();
  for (const piece of normalized.slice(6).split(";")) {
    if (piece === "") continue;
    const body = piece.replace(/^=+/, "");
    const at = body.indexOf("=");
    if (at <= 0) continue;
    const value = body.slice(at + 1);
    if (value === "") continue;
    parts.set(body.slice(0, at), value);
  }
  const frequency = parts.get("FREQ");
  if (!FREQUENCIES.includes(frequency)) return null;
  let untilKey = null;
  if (parts.has("UNTIL")) {
    untilKey = [...parts.get("UNTIL")].slice(0, 10).join("");
    if (untilKey.length === 8) untilKey = `${untilKey.slice(0, 4)}-${untilKey.slice(4, 6)}-${untilKey.slice(6, 8)}`;
  }
  return { frequency: frequency.toLowerCase(), interval: readInterval(parts.get("INTERVAL")), untilKey, normalized };
}

const LAST_DAY = dayNumber("9999-12-31");

// The day key one step of the rule after `key`, or null past year 9999.
// Months clamp to the day of the date being advanced (31 Jan, 28 Feb, 28 Mar).
export function step(key, frequency, interval) {
  if (frequency === "daily" || frequency === "weekly") {
    const days = BigInt(dayNumber(key)) + interval * (frequency === "weekly" ? 7n : 1n);
    return days > BigInt(LAST_DAY) ? null : dayKeyFromNumber(Number(days));
  }
  const { year, month, day } = parseDayKey(key);
  const monthIndex = BigInt(year) * 12n + BigInt(month - 1) + (frequency === "monthly" ? interval : interval * 12n);
  const targetYear = monthIndex / 12n;
  if (targetYear > 9999n) return null;
  const targetMonth = Number(monthIndex % 12n) + 1;
  const targetDay = Math.min(day, daysInMonth(Number(targetYear), targetMonth));
  return formatDayKey(Number(targetYear), targetMonth, targetDay);
}

// The most occurrences one expansion answers with. Callers expand what they
// show (a month, a year of a calendar); a range beyond this is a request
// error, not a reason to hold the one engine queue for seconds.
export const MAX_OCCURRENCES = 10000;

// Every occurrence from `startKey` on that lies within [fromKey, toKey] and
// not after the rule's UNTIL day; invalid_argument when there would be more
// than MAX_OCCURRENCES.
export function occurrences(rule, startKey, fromKey, toKey) {
  const found = [];
  let current = skipBefore(rule, startKey, fromKey);
  while (current !== null && current <= toKey) {
    if (rule.untilKey !== null && rule.untilKey < current) break;
    if (current >= fromKey) {
      if (found.length === MAX_OCCURRENCES) {
        throw invalidArgument(`the range holds more than ${MAX_OCCURRENCES} occurrences`);
      }
      found.push(current);
    }
    const following = step(current, rule.frequency, rule.interval);
    if (following === null || following <= current) break;
    current = following;
  }
  return found;
}

// Days and weeks step by a fixed number of days: the last occurrence before
// `fromKey` is reached by arithmetic instead of walking there one step at a
// time. Months and years keep walking, so their clamping to short months
// stays exactly as stepping gives it (at most 120,000 steps).
function skipBefore(rule, startKey, fromKey) {
  if (startKey >= fromKey || (rule.frequency !== "daily" && rule.frequency !== "weekly")) return startKey;
  const stride = BigInt(rule.interval) * (rule.frequency === "weekly" ? 7n : 1n);
  if (stride <= 0n) return startKey;
  const gap = BigInt(dayNumber(fromKey) - dayNumber(startKey));
  const steps = (gap - 1n) / stride;
  if (steps <= 0n) return startKey;
  return dayKeyFromNumber(Number(BigInt(dayNumber(startKey)) + steps * stride));
}

export function expandRecurrence(request) {
  requireObject(request);
  const ruleText = requireString(request, "rule");
  const keys = {};
  for (const name of ["startKey", "fromKey", "toKey"]) {
    keys[name] = requireString(request, name);
    if (!isDayKey(keys[name])) throw invalidArgument(`${name} must be a day key yyyy-MM-dd`);
  }
  const rule = parseRule(ruleText);
  if (rule === null) throw invalidArgument("rule is not a usable recurrence rule");
  return occurrences(rule, keys.startKey, keys.fromKey, keys.toKey);
}

const PHRASES = [
  [/^every\s+day$/i, "DAILY"],
  [/^every\s+week$/i, "WEEKLY"],
  [/^every\s+month$/i, "MONTHLY"],
  [/^every\s+year$/i, "YEARLY"],
  [/^每天$/, "DAILY"],
  [/^每周$/, "WEEKLY"],
  [/^每月$/, "MONTHLY"],
  [/^每年$/, "YEARLY"],
];
const EVERY_N = /^every\s+(\d{1,9})\s+(day|week|month|year)s?$/i;
const UNIT_FREQUENCY = { day: "DAILY", week: "WEEKLY", month: "MONTHLY", year: "YEARLY" };

// The rule text of an everyday phrase ("every week", "每周", "every 2 days"),
// else the text as written.
export function ruleFromPhrase(text) {
  const phrase = text.trim();
  for (const [pattern, frequency] of PHRASES) {
    if (pattern.test(phrase)) return `RRULE:FREQ=${frequency}`;
  }
  const match = EVERY_N.exec(phrase);
  if (match) return `RRULE:FREQ=${UNIT_FREQUENCY[match[2].toLowerCase()]};INTERVAL=${Number(match[1])}`;
  return text;
}
