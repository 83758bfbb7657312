// Round trips the note line writer relies on, as property tests over
// generated titles, dates and fields (seeded, so failures replay).
import assert from "node:assert/strict";
import test from "node:test";

import { canonicalEventLine } from "../src/eventLine.js";
import { parseNoteBody } from "../src/noteBody.js";
import { seededRandom } from "./helpers.js";

const WORDS = [
  "Buy", "milk", "会议", "报告", "#tag", "#中文", "C#", "#", "@home", "@", "⏰", "⏰ 5", "🔁", "🔁 every day",
  "📅", "📅 2025-03-04", "⏳ 2025-03-04 10:00", "2025-03-04", "10:00", '"', '"quoted"', "`code #x`", "x", "-",
  "[ ]", "..", "today", "明天", "a/b", "&#38;", "😀", "e\u0301", "\u00a0", "x#y", "(#p)", "##", "5",
];

function randomTitle(random) {
  const count = random.int(1, 6);
  const words = [];
  for (let i = 0; i < count; i++) words.push(random.pick(WORDS));
  return words.join(random.chance(0.1) ? "  " : " ");
}

function randomDay(random) {
  const year = random.int(1990, 2040);
  const month = random.int(1, 12);
  const day = random.int(1, 28);
  return `${year}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

function randomTime(random) {
  return `${String(random.int(0, 23)).padStart(2, "0")}:${String(random.int(0, 59)).padStart(2, "0")}`;
}

function parse(markdown, today = "2025-06-15") {
  return parseNoteBody({ markdown, today });
}

test("a task title read from a line reads back the same on a line of its own", () => {
  const random = seededRandom(1);
  let checked = 0;
  for (let i = 0; i < 3000; i++) {
    const indent = random.pick(["", "  ", "\t", "    "]);
    const line = `${indent}- [ ] ${randomTitle(random)}`;
    const [first] = parse(line).taskLines;
    if (!first) continue;
    const again = parse(`${indent}- [ ] ${first.title}`).taskLines;
    assert.equal(again.length, 1, line);
    assert.equal(again[0].title, first.title, line);
    checked++;
  }
  assert.ok(checked > 1000, `only ${checked} lines were task lines`);
});

test("a task line rewritten around a new title keeps its fields", () => {
  const random = seededRandom(2);
  for (let i = 0; i < 1000; i++) {
    const title = randomTitle(random);
    const fields = " 📅 2025-03-04 #keep";
    const [taskLine] = parse(`- [ ] ${title}${fields}`).taskLines;
    if (!taskLine) continue;
    const [rewritten] = parse(`- [x] ${taskLine.title}${fields}`).taskLines;
    assert.equal(rewritten.title, taskLine.title, title);
    assert.equal(rewritten.dueAt, "2025-03-04", title);
    assert.ok(rewritten.tags.includes("keep"), title);
  }
});

function randomEvent(random) {
  const request = { title: randomTitle(random), indent: random.pick(["", "  ", "\t"]) };
  const start = randomDay(random);
  const timed = random.chance(0.5);
  request.startAt = timed ? `${start}T${randomTime(random)}:00` : start;
  if (random.chance(0.5)) {
    const end = random.chance(0.5) ? start : randomDay(random);
    request.dueAt = timed && random.chance(0.7) ? `${end}T${randomTime(random)}:00` : end;
  }
  if (random.chance(0.4)) request.tags = random.pick([["a"], ["中文", "x-y"], ["team", "a/b"]]);
  if (random.chance(0.3)) request.reminderOffsetMinutes = random.int(0, 1440);
  if (random.chance(0.3)) request.recurrence = random.pick(["RRULE:FREQ=WEEKLY", "FREQ=DAILY;INTERVAL=2", "RRULE:FREQ=MONTHLY;BYDAY=MO"]);
  if (random.chance(0.3)) request.layer = random.pick(["work", "家庭", "x.y"]);
  return request;
}

const SENT_FIELDS = ["title", "startAt", "dueAt", "reminderOffsetMinutes", "recurrence", "layer"];

function assertSameEvent(event, request, line) {
  for (const key of SENT_FIELDS) assert.equal(event[key], request[key], `${key} of ${line}`);
  // The line's tags: those written after the title and those in it.
  for (const tag of request.tags || []) assert.ok(event.tags.includes(tag), `tag ${tag} of ${line}`);
  assert.equal(event.indent, request.indent, line);
}

test("an event's canonical line parses back to one event with the same fields", () => {
  const random = seededRandom(3);
  for (let i = 0; i < 3000; i++) {
    const request = randomEvent(random);
    const line = canonicalEventLine(request);
    const { events, taskLines } = parse(line);
    assert.equal(taskLines.length, 0, line);
    assert.equal(events.length, 1, line);
    assertSameEvent(events[0], request, line);
  }
});

test("an event read from a note survives canonical rewriting unchanged", () => {
  const random = seededRandom(4);
  let checked = 0;
  for (let i = 0; i < 3000; i++) {
    const head = random.chance(0.5) ? randomDay(random) : `${randomDay(random)} ${randomTime(random)}-${randomTime(random)}`;
    const line = `- ${head} ${randomTitle(random)}`;
    const [event] = parse(line).events;
    if (!event) continue;
    const rewritten = canonicalEventLine({ ...event, indent: event.indent });
    const [again] = parse(rewritten).events;
    assert.ok(again, `${line} => ${rewritten}`);
    assert.deepEqual(
      { ...again, line: 0, lines: [0] },
      { ...event, line: 0, lines: [0] },
      `${line} => ${rewritten}`,
    );
    checked++;
  }
  assert.ok(checked > 1000, `only ${checked} lines were events`);
});

test("event times carry minutes; a day alone stays a day", () => {
  const cases = [
    ["2025-03-04T09:30", "2025-03-04T09:30:00"],
    ["2025-03-04T09:30:15", "2025-03-04T09:30:00"],
    ["2025-03-04T09:30:00", "2025-03-04T09:30:00"],
    ["2025-03-04", "2025-03-04"],
  ];
  for (const [startAt, expected] of cases) {
    const line = canonicalEventLine({ title: "probe", startAt, indent: "" });
    assert.equal(parse(line, "2000-01-01").events[0].startAt, expected, line);
  }
});

test("canonical lines", async (t) => {
  const cases = [
    [{ title: "Dentist", startAt: "2025-03-04", indent: "" }, "- 2025-03-04 Dentist"],
    [{ title: "Trip", startAt: "2025-03-04", dueAt: "2025-03-06", indent: "  " }, "  - 2025-03-04..2025-03-06 Trip"],
    [{ title: "Call", startAt: "2025-03-04T09:00:00", dueAt: "2025-03-04T09:30:00", indent: "" }, "- 2025-03-04 09:00-09:30 Call"],
    [{ title: "Shift", startAt: "2025-03-04T22:00:00", dueAt: "2025-03-05T06:00:00", indent: "" }, "- 2025-03-04 22:00-06:00 Shift"],
    [{ title: "Camp", startAt: "2025-03-04T09:00:00", dueAt: "2025-03-06T17:00:00", indent: "" }, "- 2025-03-04..2025-03-06 09:00-17:00 Camp"],
    [
      { title: "Sync", startAt: "2025-03-04T09:00:00", tags: ["team", "a"], reminderOffsetMinutes: 0, recurrence: "RRULE:FREQ=WEEKLY", layer: "work", indent: "" },
      "- 2025-03-04 09:00 Sync #team #a ⏰ 0 🔁 RRULE:FREQ=WEEKLY @work",
    ],
    [{ title: "Ask #bob today", startAt: "2025-03-04", tags: ["bob", "x"], indent: "" }, "- 2025-03-04 Ask #bob today #x"],
    [{ title: "Dinner @home", startAt: "2025-03-04", indent: "" }, '- 2025-03-04 "Dinner @home"'],
    [{ title: "10:00 slot", startAt: "2025-03-04", indent: "" }, '- 2025-03-04 "10:00 slot"'],
    [{ title: "", startAt: "2025-03-04", indent: "" }, '- 2025-03-04 ""'],
    [{ title: "two\nlines", startAt: "2025-03-04", indent: "" }, "- 2025-03-04 two lines"],
    [{ title: "bad tags", startAt: "2025-03-04", tags: ["has space", "ok"], indent: "" }, "- 2025-03-04 bad tags #ok"],
  ];
  for (const [request, line] of cases) {
    await t.test(line, () => assert.equal(canonicalEventLine(request), line));
  }
});

test("canonical line requests that cannot be written are refused", () => {
  const requests = [
    { title: "x", startAt: "next week", indent: "" },
    { title: "x", startAt: "2025-03-04", dueAt: "later", indent: "" },
    { title: "x", startAt: "2025-03-04", indent: "- " },
    { title: "x", startAt: "2025-03-04", indent: "", reminderOffsetMinutes: 1.5 },
    { title: "x", startAt: "2025-03-04", indent: "", tags: "a" },
    { startAt: "2025-03-04", indent: "" },
  ];
  for (const request of requests) {
    assert.throws(() => canonicalEventLine(request), { code: "invalid_argument" }, JSON.stringify(request));
  }
});
