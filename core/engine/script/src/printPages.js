// Print pagination: turns the entries of a print request into sheet
// documents, one per printed A4 sheet, for the layouts
//   "list" (checklist, the default), "day", "week", "month", "note", "paper".
//
// Request: { items: [...], options: { layout, anchor, includeDone, blank,
// paper, pages, orientation } }. Items are tasks and events
// ({ id, title, date, time, done, event, sortTime?, note?, noteSummaries? });
// for the "note" layout they are notes ({ id, title, markdown | body | text
// | lines }).
//
// Every sheet must fit its page: the native side prints exactly one page per
// sheet and cuts off whatever runs over. The sheet's markup is fixed, so the
// pagination measures entries against the sheet's geometry with a
// conservative estimate of text widths and stops filling a sheet, column or
// cell before it is full. What does not fit a week column or a month cell is
// counted in its overflow note and listed on checklist sheets appended after
// the calendar sheets; lists, days and notes continue on further sheets. A
// title too long for any sheet is shortened with "…". Every request gives at
// least one sheet.

import { addDays, dayNumber, daysInMonth, formatDayKey, parseDateOrDateTime, parseDayKey, weekdayIndex } from "./dates.js";
import { failure, invalidArgument, requireObject } from "./envelope.js";
import { tagAt } from "./tags.js";

const LAYOUTS = ["list", "day", "week", "month", "note", "paper"];
const MAX_PAPER_PAGES = 100;

// ---------------------------------------------------------------------------
// Sheet geometry, in CSS pixels (96 per inch), as the sheet's style sheet
// lays it out: an A4 sheet with 12 mm padding, a header, a footer.

const MM = 96 / 25.4;
const SHEET_PADDING = 12 * MM;

function sheetGeometry(landscape) {
  const width = (landscape ? 297 : 210) * MM - 2 * SHEET_PADDING;
  const height = (landscape ? 210 : 297) * MM - 2 * SHEET_PADDING;
  // Header: kicker line 18, a heading of up to two lines (9 + 2 x 37.8 + 5),
  // the date line (about 16), 20 padding and a 2 px rule. Footer: 22 padding
  // and a 13.5 px line. A tenth of what is left stays free for the fonts'
  // own metrics and rounding.
  const header = 18 + 9 + 2 * 37.8 + 5 + 16 + 20 + 2;
  const footer = 22 + 13.5;
  return { width, body: (height - header - footer) * 0.9 };
}

// ---------------------------------------------------------------------------
// Text measurement. Widths are estimated per character from the font size:
// full-width (CJK) characters take one em, Latin letters at most 0.7 em.
// Lines wrap at spaces and between full-width characters, and inside words
// that are longer than a line (the sheet breaks anywhere).

function isWide(code) {
  return (
    (code >= 0x1100 && code <= 0x115f) ||
    (code >= 0x2e80 && code <= 0xa4cf) ||
    (code >= 0xac00 && code <= 0xd7a3) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xfe30 && code <= 0xfe4f) ||
    (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6) ||
    (code >= 0x1f000 && code <= 0x1faff) ||
    (code >= 0x20000 && code <= 0x3fffd)
  );
}

function isCombining(code) {
  return (code >= 0x300 && code <= 0x36f) || code === 0x200d || (code >= 0xfe00 && code <= 0xfe0f);
}

function charWidth(ch, size, mono) {
  const code = ch.codePointAt(0);
  if (isCombining(code)) return 0;
  if (isWide(code)) return size;
  if (mono) return 0.6 * size;
  if (ch === " ") return 0.3 * size;
  if (code >= 0x41 && code <= 0x5a) return 0.7 * size; // capitals
  if (code < 0x80) return 0.62 * size;
  return 0.7 * size;
}

// Number of lines `text` takes at `width`; a line break in the text starts
// a new line (titles keep their line breaks).
function lineCount(text, width, size, { mono = false, extra = 0 } = {}) {
  let lines = 0;
  for (const paragraph of String(text).split(/\r\n|\r|\n/)) lines += paragraphLines(paragraph, width, size, mono);
  return Math.max(1, lines) + (extra > 0 ? Math.ceil(extra / width) : 0);
}

function paragraphLines(text, width, size, mono) {
  let lines = 1;
  let used = 0;
  let word = 0; // width of the word being laid, not yet placed
  const place = () => {
    if (word === 0) return;
    if (used > 0 && used + word > width) {
      lines += 1;
      used = 0;
    }
    // A word longer than a line breaks anywhere.
    while (word > width) {
      word -= width;
      lines += 1;
    }
    used += word;
    word = 0;
  };
  for (const ch of text) {
    const w = charWidth(ch, size, mono);
    const code = ch.codePointAt(0);
    if (ch === " " || ch === "\t") {
      place();
      if (used + w > width) {
        lines += 1;
        used = 0;
      } else used += w;
    } else if (isWide(code)) {
      place();
      if (used + w > width) {
        lines += 1;
        used = 0;
      }
      used += w;
    } else {
      word += w;
    }
  }
  place();
  return lines;
}

function textWidth(text, size, mono) {
  let width = 0;
  for (const ch of String(text)) width += charWidth(ch, size, mono);
  return width;
}

// Tag chips carry 8 px of padding each.
function chipPadding(title) {
  let chips = 0;
  for (let i = title.indexOf("#"); i >= 0; i = title.indexOf("#", i + 1)) if (tagAt(title, i)) chips += 1;
  return chips * 8;
}

// `text` cut to at most `maxLines` lines at `width`, ending in "…" when cut.
function clampLines(text, maxLines, width, size, options) {
  if (lineCount(text, width, size, options) <= maxLines) return text;
  const chars = Array.from(text);
  let low = 0;
  let high = chars.length;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (lineCount(chars.slice(0, mid).join("") + "…", width, size, options) <= maxLines) low = mid;
    else high = mid - 1;
  }
  return chars.slice(0, low).join("") + "…";
}

// ---------------------------------------------------------------------------
// Entry boxes. Each context knows the width its titles wrap at, the height
// of an entry and the most lines a title may take there.

const MAX_SUMMARIES = 3;

function listContext(geometry) {
  const titleWidth = geometry.width - 11 - 12; // checkbox and gap
  return {
    titleLines: 12,
    summaryLines: 3,
    shape(item) {
      const title = clampLines(item.title, this.titleLines, titleWidth, 12, { extra: chipPadding(item.title) });
      const summaries = shortSummaries(item, this.summaryLines, titleWidth, 11);
      return { ...item, title, ...(summaries ? { noteSummaries: summaries } : {}) };
    },
    height(item, dated) {
      const time = timeText(item, dated);
      const timeWidth = time ? textWidth(time, 10, true) : 0;
      const oneRow = textWidth(item.title, 12, false) + chipPadding(item.title) + 15 + timeWidth <= titleWidth;
      let rows = lineCount(item.title, titleWidth, 12, { extra: chipPadding(item.title) }) * 18;
      if (!oneRow && time) rows += 15 + 15;
      for (const summary of item.noteSummaries || []) rows += 15 + 3 + lineCount(summary, titleWidth, 11) * 16.5;
      return 12 + 12 + 1 + Math.max(rows, 15);
    },
  };
}

function weekContext(geometry) {
  const columnWidth = geometry.width / 7 - 20 - 1;
  const titleWidth = columnWidth - 11 - 7;
  return {
    titleLines: 8,
    summaryLines: 3,
    shape(item) {
      const title = clampLines(item.title, this.titleLines, titleWidth, 12, { extra: chipPadding(item.title) });
      const summaries = shortSummaries(item, this.summaryLines, titleWidth, 11);
      return { ...item, title, ...(summaries ? { noteSummaries: summaries } : {}) };
    },
    height(item) {
      let height = lineCount(item.title, titleWidth, 12, { extra: chipPadding(item.title) }) * 18;
      const time = timeText(item, false);
      if (time) height += 4 + lineCount(time, titleWidth, 10, { mono: true }) * 15;
      for (const summary of item.noteSummaries || []) height += 3 + lineCount(summary, titleWidth, 11) * 16.5;
      return height + 14;
    },
    // Padding, the day header (a 21 px figure and 20 px under it) and the
    // overflow note.
    budget: geometry.body - 24 - 31 - 20 - 30,
  };
}

function monthContext(geometry, rows) {
  const cellWidth = geometry.width / 7 - 16 - 1;
  const titleWidth = cellWidth - 8 - 5;
  const rowHeight = (geometry.body - 36) / rows;
  return {
    titleLines: 3,
    summaryLines: 1,
    shape(item) {
      const title = clampLines(item.title, this.titleLines, titleWidth, 10, { extra: chipPadding(item.title) });
      const summaries = shortSummaries(item, this.summaryLines, titleWidth, 11, 1);
      return { ...item, title, ...(summaries ? { noteSummaries: summaries } : {}) };
    },
    height(item) {
      let height = lineCount(item.title, titleWidth, 10, { extra: chipPadding(item.title) }) * 14.5;
      const time = timeText(item, false);
      if (time) height += 4 + lineCount(time, titleWidth, 10, { mono: true }) * 15;
      for (const summary of item.noteSummaries || []) height += 3 + lineCount(summary, titleWidth, 11) * 16;
      return height + 6;
    },
    // Padding and rule, the day number and the overflow note.
    budget: rowHeight - 15 - 22 - 14,
  };
}

function shortSummaries(item, maxLines, width, size, maxCount = MAX_SUMMARIES) {
  if (!item.noteSummaries) return undefined;
  return item.noteSummaries.slice(0, maxCount).map((s) => clampLines(s, maxLines, width, size));
}

function timeText(item, dated) {
  let time = item.time || (item.event ? "全天" : "");
  if (dated && item.date) time = `${shortDate(item.date)} ${time}`.trim();
  return time;
}

function shortDate(key) {
  const date = parseDayKey(key);
  return date ? `${date.month}.${date.day}` : key;
}

// ---------------------------------------------------------------------------
// Entries.

function normalizedItem(raw, index) {
  const parsed = parseDateOrDateTime(typeof raw.date === "string" ? raw.date : "");
  let time = typeof raw.time === "string" ? raw.time : "";
  if (!time && parsed && parsed.minutes !== null) {
    time = `${String(Math.floor(parsed.minutes / 60)).padStart(2, "0")}:${String(parsed.minutes % 60).padStart(2, "0")}`;
  }
  const item = {
    id: raw.id === undefined || raw.id === null ? "" : String(raw.id),
    title: typeof raw.title === "string" ? raw.title : "",
    date: parsed ? parsed.key : "",
    time,
    done: raw.done === true,
    event: raw.event === true,
  };
  if (typeof raw.sortTime === "string") item.sortTime = raw.sortTime;
  if (typeof raw.note === "string") item.note = raw.note;
  if (Array.isArray(raw.noteSummaries)) item.noteSummaries = raw.noteSummaries.filter((s) => typeof s === "string");
  Object.defineProperty(item, "order", { value: index, enumerable: false });
  return item;
}

// Dated entries by day, then by time (entries without a time first), then
// as given; undated entries last.
function compareItems(a, b) {
  if (a.date !== b.date) {
    if (!a.date) return 1;
    if (!b.date) return -1;
    return a.date < b.date ? -1 : 1;
  }
  const ta = a.sortTime ?? a.time;
  const tb = b.sortTime ?? b.time;
  if (ta !== tb) return ta < tb ? -1 : 1;
  return a.order - b.order;
}

function sortedItems(items) {
  return [...items].sort(compareItems);
}

// ---------------------------------------------------------------------------
// Layouts. Each returns its sheets and the entries left for the appendix.

// Fills sheets of entries in order; at least one sheet.
function listPages(kind, items, geometry, options, date) {
  const context = listContext(geometry);
  const dated = kind !== "day";
  const rows = options.blank ? (kind === "day" ? 14 : 12) * 37 : 0;
  const budget = geometry.body - 39.5 - rows;
  const pages = [];
  let current = [];
  let used = 0;
  for (const raw of items) {
    const item = context.shape(raw);
    const height = context.height(item, dated);
    if (current.length > 0 && used + height > budget) {
      pages.push(current);
      current = [];
      used = 0;
    }
    current.push(item);
    used += height;
  }
  pages.push(current);
  return pages.map((entries) => ({ kind, ...(date ? { date } : {}), items: entries }));
}

function fillBox(context, budget, items) {
  const placed = [];
  const left = [];
  let used = 0;
  for (const raw of items) {
    const item = context.shape(raw);
    const height = context.height(item);
    if (left.length === 0 && used + height <= budget) {
      placed.push(item);
      used += height;
    } else left.push(raw);
  }
  return { placed, left };
}

function mondayOf(key) {
  return addDays(key, -weekdayIndex(key));
}

function monthOf(key) {
  return key.slice(0, 7);
}

function distinctPeriods(anchor, items, periodOf) {
  const periods = new Set([periodOf(anchor)]);
  for (const item of items) if (item.date) periods.add(periodOf(item.date));
  return [...periods].sort();
}

function weekPages(items, geometry, anchor) {
  const context = weekContext(geometry);
  const appendix = items.filter((item) => !item.date);
  const pages = distinctPeriods(anchor, items, mondayOf).map((monday) => {
    const days = [];
    for (let i = 0; i < 7; i++) {
      const date = addDays(monday, i);
      const { placed, left } = fillBox(context, context.budget, items.filter((item) => item.date === date));
      appendix.push(...left);
      days.push({ date, items: placed, overflow: left.length });
    }
    return { kind: "week", date: monday, days };
  });
  return { pages, appendix };
}

function monthPages(items, geometry, anchor) {
  const appendix = items.filter((item) => !item.date);
  const pages = distinctPeriods(anchor, items, monthOf).map((month) => {
    const year = Number(month.slice(0, 4));
    const monthNumber = Number(month.slice(5, 7));
    const first = formatDayKey(year, monthNumber, 1);
    const leading = weekdayIndex(first);
    const length = daysInMonth(year, monthNumber);
    const rows = Math.ceil((leading + length) / 7);
    const context = monthContext(geometry, rows);
    const cells = [];
    for (let i = 0; i < leading; i++) cells.push({ items: [], overflow: 0 });
    for (let day = 1; day <= length; day++) {
      const date = formatDayKey(year, monthNumber, day);
      const { placed, left } = fillBox(context, context.budget, items.filter((item) => item.date === date));
      appendix.push(...left);
      cells.push({ date, items: placed, overflow: left.length });
    }
    while (cells.length % 7 !== 0) cells.push({ items: [], overflow: 0 });
    return { kind: "month", date: first, cells };
  });
  return { pages, appendix };
}

function dayPages(items, geometry, options, anchor) {
  const days = distinctPeriods(anchor, items, (key) => key);
  const pages = [];
  for (const day of days) {
    const entries = items.filter((item) => item.date === day || (!item.date && day === anchor));
    pages.push(...listPages("day", entries, geometry, options, day));
  }
  return pages;
}

// ---------------------------------------------------------------------------
// Notes.

const TASK_LINE = /^\s*[-*+] \[([ xX])\] (.*)$/;
const HEADING = /^\s{0,3}#{1,6}\s+(.*?)\s*#*\s*$/;
const BULLET = /^\s*[-*+] (.*)$/;
const EVENT_START = /^(\d{4}-\d{2}-\d{2}|今天|明天|后天|today|tomorrow)(\.\.|\s|$)/;
const FENCE = /^\s*(`{3,}|~{3,})/;

function noteLinesFromMarkdown(markdown) {
  const lines = [];
  let fence = null;
  for (const raw of String(markdown).split(/\r\n|\r|\n/)) {
    const fenceMatch = FENCE.exec(raw);
    if (fence) {
      if (fenceMatch && fenceMatch[1][0] === fence[0] && fenceMatch[1].length >= fence.length) fence = null;
      else if (raw.trim()) lines.push({ kind: "text", text: raw.replace(/\s+$/, "") });
      continue;
    }
    if (fenceMatch) {
      fence = fenceMatch[1];
      continue;
    }
    const text = raw.trim();
    if (!text) continue;
    let match;
    if ((match = TASK_LINE.exec(raw))) {
      if (match[2].trim()) lines.push({ kind: match[1] === " " ? "task" : "done", text: match[2].trim() });
    } else if ((match = HEADING.exec(raw))) {
      if (match[1]) lines.push({ kind: "heading", text: match[1] });
    } else if ((match = BULLET.exec(raw))) {
      const body = match[1].trim();
      if (EVENT_START.test(body)) lines.push({ kind: "event", text: body });
      else if (body) lines.push({ kind: "text", text: `• ${body}` });
    } else if (text.startsWith(">")) {
      const quoted = text.replace(/^>+\s?/, "");
      if (quoted) lines.push({ kind: "text", text: quoted });
    } else {
      lines.push({ kind: "text", text });
    }
  }
  return lines;
}

function noteLines(note) {
  if (Array.isArray(note.lines)) {
    return note.lines
      .filter((line) => line && typeof line === "object" && typeof line.text === "string")
      .map((line) => ({ kind: typeof line.kind === "string" ? line.kind : "text", text: line.text }));
  }
  const body = [note.markdown, note.body, note.text].find((value) => typeof value === "string") ?? "";
  const lines = noteLinesFromMarkdown(body);
  const title = typeof note.title === "string" ? note.title.trim() : "";
  if (title && !(lines[0] && lines[0].kind === "heading" && lines[0].text === title)) {
    lines.unshift({ kind: "heading", text: title });
  }
  return lines;
}

function noteLineHeight(line, width) {
  if (line.kind === "heading") return 18 + 10 + 1 + lineCount(line.text, width, 14) * 21;
  return 20 + 1 + lineCount(line.text, width, 12) * 18;
}

// A line taller than a sheet is cut into pieces that each fit; nothing of a
// note is dropped.
function splitLongLine(line, width, maxLines) {
  const size = line.kind === "heading" ? 14 : 12;
  const pieces = [];
  let rest = Array.from(line.text);
  while (rest.length > 0) {
    let low = 1;
    let high = rest.length;
    while (low < high) {
      const mid = Math.ceil((low + high) / 2);
      if (lineCount(rest.slice(0, mid).join(""), width, size) <= maxLines) low = mid;
      else high = mid - 1;
    }
    pieces.push({ kind: line.kind, text: rest.slice(0, low).join("") });
    rest = rest.slice(low);
  }
  return pieces;
}

function notePages(notes, geometry) {
  const width = geometry.width - 11 - 12;
  const budget = geometry.body - 39.5;
  const maxLines = Math.floor((budget - 40) / 21);
  const pages = [];
  for (const [index, note] of notes.entries()) {
    const sheets = [];
    let current = [];
    let used = 0;
    for (const line of noteLines(note).flatMap((l) => splitLongLine(l, width, maxLines))) {
      const height = noteLineHeight(line, width);
      if (current.length > 0 && used + height > budget) {
        sheets.push(current);
        current = [];
        used = 0;
      }
      current.push(line);
      used += height;
    }
    sheets.push(current);
    const id = note.id === undefined || note.id === null ? `note-${index + 1}` : String(note.id);
    const title = typeof note.title === "string" ? note.title : "";
    sheets.forEach((lines, i) =>
      pages.push({ kind: "note", id, title, lines, part: i + 1, parts: sheets.length }),
    );
  }
  if (pages.length === 0) pages.push({ kind: "note", lines: [], part: 1, parts: 1 });
  return pages;
}

// ---------------------------------------------------------------------------
// The request.

function readOptions(request) {
  const options = request.options === undefined || request.options === null ? {} : requireObject(request.options, "options");
  const layout = options.layout === undefined || options.layout === null ? "list" : options.layout;
  if (!LAYOUTS.includes(layout)) throw invalidArgument(`unknown print layout: ${JSON.stringify(layout)}`);
  let anchor = null;
  if (options.anchor !== undefined && options.anchor !== null) {
    if (typeof options.anchor !== "string" || dayNumber(options.anchor.slice(0, 10)) === null) {
      throw invalidArgument("options.anchor must be a day key yyyy-MM-dd");
    }
    anchor = options.anchor.slice(0, 10);
  }
  let pages = 1;
  if (options.pages !== undefined && options.pages !== null) {
    if (!Number.isInteger(options.pages) || options.pages < 1 || options.pages > MAX_PAPER_PAGES) {
      throw invalidArgument(`options.pages must be a whole number from 1 to ${MAX_PAPER_PAGES}`);
    }
    pages = options.pages;
  }
  return {
    layout,
    anchor,
    includeDone: options.includeDone !== false,
    blank: options.blank === true,
    landscape: options.orientation === "landscape",
    paper: typeof options.paper === "string" && options.paper ? options.paper : "lined",
    pages,
  };
}

function todayKey() {
  const now = new Date();
  return formatDayKey(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

function paginate(request) {
  requireObject(request);
  const items = request.items === undefined || request.items === null ? [] : request.items;
  if (!Array.isArray(items) || items.some((item) => item === null || typeof item !== "object" || Array.isArray(item))) {
    throw invalidArgument("items must be a list of objects");
  }
  const options = readOptions(request);
  const geometry = sheetGeometry(options.landscape);

  if (options.layout === "note") return notePages(items, geometry);
  if (options.layout === "paper") {
    return Array.from({ length: options.pages }, () => ({ kind: "paper", paper: options.paper }));
  }

  const entries = sortedItems(items.map(normalizedItem).filter((item) => options.includeDone || !item.done));
  const anchor = options.anchor ?? entries.find((item) => item.date)?.date ?? todayKey();

  switch (options.layout) {
    case "day":
      return dayPages(entries, geometry, options, anchor);
    case "week":
    case "month": {
      const { pages, appendix } =
        options.layout === "week" ? weekPages(entries, geometry, anchor) : monthPages(entries, geometry, anchor);
      if (appendix.length > 0) pages.push(...listPages("list", sortedItems(appendix), geometry, options, anchor));
      return pages;
    }
    default:
      return listPages("list", entries, geometry, options, null);
  }
}

export function printPages(request) {
  try {
    return { ok: true, data: paginate(request) };
  } catch (error) {
    return failure(error);
  }
}
