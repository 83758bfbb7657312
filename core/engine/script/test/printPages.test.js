// Print pagination through the bundle, called as the native bridge calls it.
import assert from "node:assert/strict";
import test from "node:test";

import { callLikeBridge, findNull, loadEngine, seededRandom } from "./helpers.js";

const { context } = loadEngine();

function pages(request) {
  const reply = callLikeBridge(context, "printPages", request);
  assert.equal(reply.ok, true, JSON.stringify(reply.error));
  assert.equal(findNull(reply.data), null, "no null anywhere in the pages");
  return reply.data;
}

function failure(request) {
  const reply = callLikeBridge(context, "printPages", request);
  assert.equal(reply.ok, false);
  return reply.error;
}

function task(id, date, time = "", extra = {}) {
  return { id, title: `任务 ${id}`, date, time, done: false, event: false, ...extra };
}

// Every entry of every sheet, in sheet order.
function listed(sheets) {
  return sheets.flatMap((page) => [
    ...(page.items || []),
    ...(page.days || []).flatMap((d) => d.items),
    ...(page.cells || []).flatMap((c) => c.items),
  ]);
}

function assertItemShape(item) {
  for (const key of ["id", "title", "date", "time"]) assert.equal(typeof item[key], "string", key);
  for (const key of ["done", "event"]) assert.equal(typeof item[key], "boolean", key);
}

test("a checklist is sorted by day and time, undated entries last, and every entry has its fields", () => {
  const sheets = pages({
    items: [
      task("c", "2024-03-06", "08:00"),
      { id: 7, title: "无日期" },
      task("b", "2024-03-05", "18:30"),
      task("a", "2024-03-05", ""),
      task("d", "2024-03-05T09:15"),
    ],
    options: { layout: "list" },
  });
  assert.equal(sheets.length, 1);
  assert.equal(sheets[0].kind, "list");
  const items = sheets[0].items;
  assert.deepEqual(
    items.map((i) => i.id),
    ["a", "d", "b", "c", "7"],
  );
  items.forEach(assertItemShape);
  assert.equal(items[1].date, "2024-03-05");
  assert.equal(items[1].time, "09:15", "a date-time gives its time when none is given");
  assert.equal(items[4].date, "");
  assert.equal(items[4].done, false);
});

test("every layout gives at least one sheet, also for an empty request", () => {
  for (const layout of ["list", "day", "week", "month", "note", "paper"]) {
    const sheets = pages({ items: [], options: { layout, anchor: "2024-03-05" } });
    assert.ok(sheets.length >= 1, layout);
  }
  assert.equal(pages({}).length, 1);
});

test("a long checklist continues on further sheets with every entry once and in order", () => {
  const items = Array.from({ length: 100 }, (_, i) => task(`t${String(i).padStart(3, "0")}`, "2024-03-05", "09:00"));
  const sheets = pages({ items, options: {} });
  assert.ok(sheets.length >= 4, `${sheets.length} sheets`);
  assert.ok(sheets.every((s) => s.kind === "list" && s.items.length > 0));
  assert.deepEqual(
    listed(sheets).map((i) => i.id),
    items.map((i) => i.id),
  );
  // Blank writing rows leave less room, so the same entries take more sheets.
  const withRows = pages({ items, options: { blank: true } });
  assert.ok(withRows.length > sheets.length);
  // A landscape sheet is lower and holds fewer rows.
  assert.ok(pages({ items, options: { orientation: "landscape" } }).length > sheets.length);
});

test("long entries take more room: fewer of them fit a sheet", () => {
  const short = Array.from({ length: 60 }, (_, i) => task(`s${i}`, "2024-03-05"));
  const long = short.map((t) => ({ ...t, title: "很长的标题".repeat(30), noteSummaries: ["纪要".repeat(40)] }));
  assert.ok(pages({ items: long }).length > pages({ items: short }).length);
});

test("a title too long for any sheet is shortened with an ellipsis, other fields kept", () => {
  const sheets = pages({ items: [task("x", "2024-03-05", "10:00", { title: "字".repeat(5000), note: "nte_1" })] });
  const item = sheets[0].items[0];
  assert.ok(item.title.endsWith("…"));
  assert.ok(item.title.length < 2000);
  assert.equal(item.note, "nte_1");
  assert.equal(item.time, "10:00");
});

test("done entries are left out when includeDone is false", () => {
  const items = [task("open", "2024-03-05"), task("done", "2024-03-05", "", { done: true })];
  assert.deepEqual(listed(pages({ items })).map((i) => i.id), ["open", "done"]);
  assert.deepEqual(listed(pages({ items, options: { includeDone: false } })).map((i) => i.id), ["open"]);
});

test("a week sheet has the seven days from Monday of the anchor's week", () => {
  const sheets = pages({
    items: [task("wed", "2024-03-06", "09:00"), task("sun", "2024-03-10")],
    options: { layout: "week", anchor: "2024-03-07" },
  });
  assert.equal(sheets.length, 1);
  const week = sheets[0];
  assert.equal(week.kind, "week");
  assert.deepEqual(
    week.days.map((d) => d.date),
    ["2024-03-04", "2024-03-05", "2024-03-06", "2024-03-07", "2024-03-08", "2024-03-09", "2024-03-10"],
  );
  assert.deepEqual(week.days[2].items.map((i) => i.id), ["wed"]);
  assert.deepEqual(week.days[6].items.map((i) => i.id), ["sun"]);
  assert.ok(week.days.every((d) => d.overflow === 0));
});

test("what does not fit a week column is counted and listed on appended checklist sheets", () => {
  const busy = Array.from({ length: 40 }, (_, i) => task(`b${String(i).padStart(2, "0")}`, "2024-03-05", "10:00"));
  const items = [...busy, task("undated", ""), task("next", "2024-03-12")];
  const sheets = pages({ items, options: { layout: "week", anchor: "2024-03-05" } });
  const weeks = sheets.filter((s) => s.kind === "week");
  assert.deepEqual(weeks.map((w) => w.date), ["2024-03-04", "2024-03-11"]);
  const tuesday = weeks[0].days[1];
  assert.ok(tuesday.items.length > 0 && tuesday.items.length < 40);
  assert.equal(tuesday.overflow, 40 - tuesday.items.length);
  const appendix = sheets.filter((s) => s.kind === "list");
  assert.ok(appendix.length >= 1);
  assert.deepEqual(
    sheets.map((s) => s.kind),
    [...weeks.map(() => "week"), ...appendix.map(() => "list")],
    "the appendix comes after the calendar sheets",
  );
  const appended = listed(appendix).map((i) => i.id);
  assert.deepEqual(appended, [...busy.slice(tuesday.items.length).map((i) => i.id), "undated"]);
  // Nothing is lost and nothing printed twice.
  assert.equal(listed(sheets).length, items.length);
});

test("a month sheet aligns the first day under its weekday and fills whole weeks", () => {
  const sheets = pages({ items: [task("rent", "2024-03-05")], options: { layout: "month", anchor: "2024-03-20" } });
  assert.equal(sheets.length, 1);
  const { cells } = sheets[0];
  assert.equal(sheets[0].kind, "month");
  assert.equal(cells.length % 7, 0);
  // March 2024 begins on a Friday: four fillers, then the 1st.
  assert.deepEqual(cells.slice(0, 5).map((c) => c.date), [undefined, undefined, undefined, undefined, "2024-03-01"]);
  assert.equal(cells.filter((c) => c.date).length, 31);
  assert.deepEqual(cells[4 + 4].items.map((i) => i.id), ["rent"]);
  // February 2021 begins on a Monday and fills exactly four weeks.
  const feb = pages({ items: [], options: { layout: "month", anchor: "2021-02-10" } })[0];
  assert.equal(feb.cells.length, 28);
  assert.equal(feb.cells[0].date, "2021-02-01");
});

test("a crowded month cell counts its overflow and appends the rest as a checklist", () => {
  const items = Array.from({ length: 12 }, (_, i) => task(`m${String(i).padStart(2, "0")}`, "2024-03-15", "09:00"));
  const sheets = pages({ items, options: { layout: "month", anchor: "2024-03-01" } });
  const cell = sheets[0].cells.find((c) => c.date === "2024-03-15");
  assert.ok(cell.items.length >= 1 && cell.items.length < 12);
  assert.equal(cell.overflow, 12 - cell.items.length);
  assert.deepEqual(listed(sheets.slice(1)).map((i) => i.id), items.slice(cell.items.length).map((i) => i.id));
});

test("day sheets: one per day, undated entries on the anchor's day, long days continue", () => {
  const items = [task("x", "2024-03-06", "09:00"), task("u", ""), task("y", "2024-03-05", "08:00")];
  const sheets = pages({ items, options: { layout: "day", anchor: "2024-03-05" } });
  assert.deepEqual(sheets.map((s) => [s.kind, s.date, s.items.map((i) => i.id)]), [
    ["day", "2024-03-05", ["y", "u"]],
    ["day", "2024-03-06", ["x"]],
  ]);
  const many = Array.from({ length: 50 }, (_, i) => task(`d${i}`, "2024-03-05", "09:00"));
  const long = pages({ items: many, options: { layout: "day", anchor: "2024-03-05" } });
  assert.ok(long.length > 1 && long.every((s) => s.kind === "day" && s.date === "2024-03-05"));
});

test("notes become line sheets with their parts counted", () => {
  const markdown = [
    "# 项目计划",
    "- [ ] 写提纲",
    "- [x] 订会议室",
    "- 2024-03-08 10:00 评审会",
    "- 带电脑",
    "",
    "> 记得备份",
    "```",
    "code line",
    "```",
    "普通段落",
  ].join("\n");
  const [sheet] = pages({ items: [{ id: "nte_1", title: "项目计划", markdown }], options: { layout: "note" } });
  assert.equal(sheet.kind, "note");
  assert.equal(sheet.id, "nte_1");
  assert.equal(sheet.part, 1);
  assert.equal(sheet.parts, 1);
  assert.deepEqual(sheet.lines, [
    { kind: "heading", text: "项目计划" },
    { kind: "task", text: "写提纲" },
    { kind: "done", text: "订会议室" },
    { kind: "event", text: "2024-03-08 10:00 评审会" },
    { kind: "text", text: "• 带电脑" },
    { kind: "text", text: "记得备份" },
    { kind: "text", text: "code line" },
    { kind: "text", text: "普通段落" },
  ]);

  const long = Array.from({ length: 120 }, (_, i) => `- [ ] 第 ${i + 1} 项`).join("\n");
  const sheets = pages({
    items: [{ id: "a", title: "长笔记", body: long }, { id: "b", lines: [{ kind: "heading", text: "B" }] }],
    options: { layout: "note" },
  });
  const a = sheets.filter((s) => s.id === "a");
  assert.ok(a.length > 1);
  assert.deepEqual(a.map((s) => s.part), a.map((_, i) => i + 1));
  assert.ok(a.every((s) => s.parts === a.length));
  assert.equal(a.flatMap((s) => s.lines).filter((l) => l.kind === "task").length, 120);
  assert.deepEqual(sheets.at(-1), { kind: "note", id: "b", title: "", lines: [{ kind: "heading", text: "B" }], part: 1, parts: 1 });
});

test("a note paragraph longer than a sheet is split, not cut", () => {
  const text = "长".repeat(8000);
  const sheets = pages({ items: [{ id: "n", markdown: text }], options: { layout: "note" } });
  assert.ok(sheets.length > 1);
  assert.equal(sheets.flatMap((s) => s.lines).map((l) => l.text).join(""), text);
});

test("blank paper sheets", () => {
  assert.deepEqual(pages({ options: { layout: "paper", paper: "dots", pages: 2 } }), [
    { kind: "paper", paper: "dots" },
    { kind: "paper", paper: "dots" },
  ]);
  assert.deepEqual(pages({ options: { layout: "paper" } }), [{ kind: "paper", paper: "lined" }]);
});

test("requests the pagination cannot read are refused as invalid_argument", () => {
  const cases = [
    { items: {}, options: {} },
    { items: [1], options: {} },
    { items: [], options: { layout: "poster" } },
    { items: [], options: { anchor: "2024-02-30" } },
    { items: [], options: { layout: "paper", pages: 0 } },
    { items: [], options: { layout: "paper", pages: 1000 } },
    { items: [], options: [] },
  ];
  for (const request of cases) assert.equal(failure(request).code, "invalid_argument", JSON.stringify(request));
  assert.match(failure({ options: { layout: "poster" } }).message, /poster/);
});

test("random requests always give sheets whose entries are the entries asked for", () => {
  const random = seededRandom(20240305);
  for (let round = 0; round < 40; round++) {
    const count = random.int(0, 80);
    const items = Array.from({ length: count }, (_, i) =>
      task(`r${i}`, random.chance(0.9) ? `2024-03-${String(random.int(1, 31)).padStart(2, "0")}` : "", random.chance(0.5) ? "09:30" : "", {
        title: "标题 title ".repeat(random.int(1, 12)),
        done: random.chance(0.2),
        event: random.chance(0.2),
        ...(random.chance(0.3) ? { noteSummaries: ["摘要".repeat(random.int(1, 20))] } : {}),
      }),
    );
    const layout = random.pick(["list", "day", "week", "month"]);
    const sheets = pages({ items, options: { layout, anchor: "2024-03-10", blank: random.chance(0.5) } });
    assert.ok(sheets.length >= 1);
    const ids = listed(sheets).map((i) => i.id).sort();
    assert.deepEqual(ids, items.map((i) => i.id).sort(), `${layout} round ${round}`);
  }
});
