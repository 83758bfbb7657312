// Note bodies and the documents the engine reads from them.
import assert from "node:assert/strict";
import test from "node:test";

import { parseNoteBody } from "../src/noteBody.js";

const TODAY = "2025-03-01";

function parse(markdown, today = TODAY) {
  return parseNoteBody({ markdown, today });
}

function task(fields) {
  return { tags: [], scheduledAt: "", done: false, indent: "", ...fields, lines: [fields.line] };
}

function taskKeys(draft) {
  const { title, done, tags, scheduledAt, dueAt, parentTitle, text, line, lines, indent } = draft;
  return { title, done, tags, scheduledAt, dueAt, parentTitle, text, line, lines, indent };
}

test("task lines", async (t) => {
  const cases = [
    {
      name: "an open line",
      body: "- [ ] Buy milk",
      expect: [task({ title: "Buy milk", text: "Buy milk", line: 0 })],
    },
    {
      name: "done with x or X, any bullet, indent kept as written",
      body: "* [x] One\n\t+ [X] Two",
      expect: [
        task({ title: "One", done: true, text: "One", line: 0 }),
        task({ title: "Two", done: true, text: "Two", line: 1, indent: "\t", parentTitle: "One" }),
      ],
    },
    {
      name: "fields at the end in any order, dates with and without time",
      body: "- [ ] Report #work 📅 2025-03-10 ⏳ 2025-03-04 09:30",
      expect: [
        task({
          title: "Report",
          tags: ["work"],
          scheduledAt: "2025-03-04T09:30:00",
          dueAt: "2025-03-10",
          text: "Report #work 📅 2025-03-10 ⏳ 2025-03-04 09:30",
          line: 0,
        }),
      ],
    },
    {
      name: "the T form of a date-time carries minutes only",
      body: "- [ ] Call 📅 2025-03-04T18:05:44",
      expect: [task({ title: "Call", dueAt: "2025-03-04T18:05:00", text: "Call 📅 2025-03-04T18:05:44", line: 0 })],
    },
    {
      name: "a recurrence is a field but not carried",
      body: "- [ ] Water plants 🔁 every week 📅 2025-03-02",
      expect: [
        task({ title: "Water plants", dueAt: "2025-03-02", text: "Water plants 🔁 every week 📅 2025-03-02", line: 0 }),
      ],
    },
    {
      name: "a tag inside the title stays there and is listed",
      body: "- [ ] Ask #bob about the #budget plan #q1",
      expect: [
        task({
          title: "Ask #bob about the #budget plan",
          tags: ["bob", "budget", "q1"],
          text: "Ask #bob about the #budget plan #q1",
          line: 0,
        }),
      ],
    },
    {
      name: "an invalid date is part of the title",
      body: "- [ ] Pay rent 📅 2025-02-30",
      expect: [task({ title: "Pay rent 📅 2025-02-30", text: "Pay rent 📅 2025-02-30", line: 0 })],
    },
    {
      name: "a field in the middle of the title is title text",
      body: "- [ ] Move 📅 2025-03-02 boxes",
      expect: [task({ title: "Move 📅 2025-03-02 boxes", text: "Move 📅 2025-03-02 boxes", line: 0 })],
    },
    {
      name: "nothing after the checkbox, or only dates and repeat rules, is no task line",
      body: "- [ ]\n- [ ] \n- [ ]    \n- [ ] 📅 2025-03-02\n- [ ] 🔁 every day ⏳ 2025-03-01\n-[ ] tight\n- [] empty",
      expect: [],
    },
    {
      name: "parents: the nearest less indented task line, a tab counting four",
      body: "- [ ] A\n  - [ ] B\n    - [ ] C\n\t- [ ] D\n  - [ ] E\n- [ ] F",
      expect: [
        task({ title: "A", text: "A", line: 0 }),
        task({ title: "B", text: "B", line: 1, indent: "  ", parentTitle: "A" }),
        task({ title: "C", text: "C", line: 2, indent: "    ", parentTitle: "B" }),
        task({ title: "D", text: "D", line: 3, indent: "\t", parentTitle: "B" }),
        task({ title: "E", text: "E", line: 4, indent: "  ", parentTitle: "A" }),
        task({ title: "F", text: "F", line: 5 }),
      ],
    },
    {
      name: "a paragraph at the margin ends the list; blank lines and plain items do not",
      body: "- [ ] A\n\n- note\n  - [ ] B\nText\n  - [ ] C",
      expect: [
        task({ title: "A", text: "A", line: 0 }),
        task({ title: "B", text: "B", line: 3, indent: "  ", parentTitle: "A" }),
        task({ title: "C", text: "C", line: 5, indent: "  " }),
      ],
    },
    {
      name: "line numbers follow the line model: \\r\\n is one break",
      body: "intro\r\n- [ ] A\r\n\r\n- [ ] B",
      expect: [task({ title: "A", text: "A", line: 1 }), task({ title: "B", text: "B", line: 3 })],
    },
  ];
  for (const { name, body, expect } of cases) {
    await t.test(name, () => {
      assert.deepEqual(parse(body).taskLines.map(taskKeys), expect.map(taskKeys));
    });
  }
});

test("fenced code hides task lines, events and tags", () => {
  const body = [
    "- [ ] before #a now",
    "```js",
    "- [ ] inside #b",
    "- 2025-03-04 Inside",
    "```",
    "~~~~",
    "- [ ] tilde #c",
    "~~~",
    "still inside #d",
    "~~~~",
    "- [ ] after #e now",
    "```",
    "- [ ] unclosed #f",
  ].join("\n");
  const result = parse(body);
  assert.deepEqual(result.taskLines.map((line) => [line.title, line.line]), [["before #a now", 0], ["after #e now", 10]]);
  assert.deepEqual(result.events, []);
  assert.deepEqual(result.inlineTags, ["a", "e"]);
});

test("inline tags follow the tag-chip rule", async (t) => {
  const cases = [
    ["#start at the beginning", ["start"]],
    ["# heading and ## sub", []],
    ["C# and F#, &#38; and http://x/#y", []],
    ["(#work) [#home] 中文#标签", ["work", "home", "标签"]],
    ["word#notag x_#no a-#no a/#no", []],
    ["names #a/b-c_d9 #ß #数字123", ["a/b-c_d9", "ß", "数字123"]],
    ["dedupe #a #b #a", ["a", "b"]],
    ["code `#not` and ``#not ` #still`` then #yes", ["yes"]],
    ["unclosed ` #counts", ["counts"]],
    ["##double", ["double"]],
  ];
  for (const [body, tags] of cases) {
    await t.test(body, () => assert.deepEqual(parse(body).inlineTags, tags));
  }
  await t.test("tags of every line, in order of first appearance", () => {
    assert.deepEqual(parse("#z intro\n- [ ] a #y\n- 2025-03-04 Event #x\ntext #z #w").inlineTags, ["z", "y", "x", "w"]);
  });
});

function event(fields) {
  return { ...fields, lines: [fields.line], indent: fields.indent ?? "" };
}

test("event lines", async (t) => {
  const cases = [
    {
      name: "an all-day event",
      body: "- 2025-03-04 Dentist",
      expect: event({ title: "Dentist", startAt: "2025-03-04", allDay: true, line: 0 }),
    },
    {
      name: "a multi-day all-day event",
      body: "* 2025-03-04..2025-03-06 Conference",
      expect: event({ title: "Conference", startAt: "2025-03-04", dueAt: "2025-03-06", allDay: true, line: 0 }),
    },
    {
      name: "a timed event without end",
      body: "  - 2025-03-04 09:30 Standup",
      expect: event({ title: "Standup", startAt: "2025-03-04T09:30:00", allDay: false, line: 0, indent: "  " }),
    },
    {
      name: "an end time on the same day",
      body: "- 2025-03-04 09:30-10:15 Review",
      expect: event({
        title: "Review",
        startAt: "2025-03-04T09:30:00",
        dueAt: "2025-03-04T10:15:00",
        allDay: false,
        line: 0,
      }),
    },
    {
      name: "an end not after the start is on the next day",
      body: "- 2025-03-04 22:00-01:30 Night shift",
      expect: event({
        title: "Night shift",
        startAt: "2025-03-04T22:00:00",
        dueAt: "2025-03-05T01:30:00",
        allDay: false,
        line: 0,
      }),
    },
    {
      name: "an end day and an end time",
      body: "- 2025-03-04..2025-03-06 09:00-17:00 Workshop",
      expect: event({
        title: "Workshop",
        startAt: "2025-03-04T09:00:00",
        dueAt: "2025-03-06T17:00:00",
        allDay: false,
        line: 0,
      }),
    },
    {
      name: "relative days count from today and are not explicit",
      body: "- 明天 10:00 开会",
      expect: event({ title: "开会", startAt: "2025-03-02T10:00:00", allDay: false, explicitDate: false, line: 0 }),
    },
    {
      name: "English relative words, any case",
      body: "- Tomorrow..后天 Trip",
      expect: event({ title: "Trip", startAt: "2025-03-02", dueAt: "2025-03-03", allDay: true, explicitDate: false, line: 0 }),
    },
    {
      name: "fields: tags, reminder, recurrence phrase, layer",
      body: "- 2025-03-04 09:00 Sync #team call ⏰ 15 🔁 every 2 weeks @work #weekly",
      expect: event({
        title: "Sync #team call",
        startAt: "2025-03-04T09:00:00",
        allDay: false,
        layer: "work",
        recurrence: "RRULE:FREQ=WEEKLY;INTERVAL=2",
        reminderOffsetMinutes: 15,
        tags: ["team", "weekly"],
        line: 0,
      }),
    },
    {
      name: "rule text stays as written; 每月 becomes a rule",
      body: "- 2025-03-04 Rent 🔁 FREQ=MONTHLY;BYMONTHDAY=4\n- 2025-03-05 Bills 🔁 每月",
      expect: [
        event({ title: "Rent", startAt: "2025-03-04", allDay: true, recurrence: "FREQ=MONTHLY;BYMONTHDAY=4", line: 0 }),
        event({ title: "Bills", startAt: "2025-03-05", allDay: true, recurrence: "RRULE:FREQ=MONTHLY", line: 1 }),
      ],
    },
    {
      name: "a quoted title keeps field-like words",
      body: '- 2025-03-04 "Dinner @home #late"',
      expect: event({ title: "Dinner @home #late", startAt: "2025-03-04", allDay: true, tags: ["late"], line: 0 }),
    },
    {
      name: "a quote that is not followed by fields only is title text",
      body: '- 2025-03-04 "Hamlet" tickets',
      expect: event({ title: '"Hamlet" tickets', startAt: "2025-03-04", allDay: true, line: 0 }),
    },
  ];
  for (const { name, body, expect } of cases) {
    await t.test(name, () => {
      assert.deepEqual(parse(body).events, Array.isArray(expect) ? expect : [expect]);
    });
  }
});

test("lines that are not events", () => {
  const body = [
    "- 2025-13-01 Bad month",
    "- 2025-03-04",
    "- 2025-03-04 09:30",
    "- 2025-03-04: notes",
    "- 2025-03-04 25:00 Late",
    "- next week Plan",
    "2025-03-04 Not a list item",
    "-2025-03-04 Tight",
    "- 2025-03-04 #only-fields",
  ].join("\n");
  assert.deepEqual(parse(body).events, []);
});

test("task lines and events never overlap", () => {
  const result = parse("- [ ] 2025-03-04 Buy cake\n- 2025-03-04 Party");
  assert.deepEqual(result.taskLines.map((line) => line.title), ["2025-03-04 Buy cake"]);
  assert.deepEqual(result.events.map((item) => item.title), ["Party"]);
});

test("explicit dates do not depend on today; relative ones do", () => {
  for (const today of ["2000-01-01", "2025-03-01", "2099-12-31"]) {
    const [explicit, relative] = parse("- 2025-03-04 09:00 A\n- today B", today).events;
    assert.equal(explicit.startAt, "2025-03-04T09:00:00");
    assert.equal(explicit.explicitDate, undefined);
    assert.equal(relative.startAt, today);
  }
});

test("requests that are not a markdown text with a day key are refused", () => {
  for (const request of [null, {}, { markdown: "x" }, { markdown: 1, today: TODAY }, { markdown: "", today: "1.3.2025" }]) {
    assert.throws(() => parseNoteBody(request), { code: "invalid_argument" });
  }
});
