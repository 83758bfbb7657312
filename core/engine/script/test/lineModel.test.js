// The engine's line model and task titles: only "\n" ends a line, a text of
// only tags is a task, and every title written by taskLineTitle reads back
// whole.
import assert from "node:assert/strict";
import test from "node:test";

import { parseNoteBody, taskLineTitle } from "../src/noteBody.js";
import { seededRandom } from "./helpers.js";

function taskLines(markdown) {
  return parseNoteBody({ markdown, today: "2025-03-01" }).taskLines;
}

test("only \\n ends a line", async (t) => {
  const cases = [
    { name: "a lone \\r", body: "- [ ] Alpha\rBeta\n- [ ] Gamma", titles: ["Alpha\rBeta", "Gamma"], lines: [0, 1] },
    { name: "U+2028", body: "- [ ] Alpha\u2028Beta", titles: ["Alpha\u2028Beta"], lines: [0] },
    { name: "U+2029", body: "- [ ] Alpha\u2029Beta #x", titles: ["Alpha\u2029Beta"], lines: [0] },
    { name: "a separator before fields", body: "- [ ] Pay\u2028📅 2025-01-01", titles: ["Pay"], lines: [0] },
    { name: "\\r\\n is one break", body: "- [ ] A\r\n- [ ] B\r", titles: ["A", "B"], lines: [0, 1] },
    { name: "a fence line holding a separator", body: "```js\u2028x\n- [ ] hidden\n```\n- [ ] C", titles: ["C"],
      lines: [3] },
  ];
  for (const { name, body, titles, lines } of cases) {
    await t.test(name, () => {
      const found = taskLines(body);
      assert.deepEqual(found.map((line) => line.title), titles);
      assert.deepEqual(found.map((line) => line.line), lines);
    });
  }
});

test("a text of only tags is a task titled by its tags", async (t) => {
  const cases = [
    { body: "- [ ] #urgent", title: "#urgent", tags: ["urgent"] },
    { body: "- [ ] #urgent #home 📅 2025-01-02", title: "#urgent #home", tags: ["urgent", "home"], dueAt: "2025-01-02" },
    { body: "- [ ] #a 📅 2025-01-02 #b", title: "#a", tags: ["a", "b"], dueAt: "2025-01-02" },
    { body: "- [ ] 📅 2025-01-02 #b", title: null },
    { body: "- [ ] ⏳ 2025-01-02", title: null },
  ];
  for (const { body, title, tags, dueAt } of cases) {
    await t.test(body, () => {
      const found = taskLines(body);
      if (title === null) return assert.deepEqual(found, []);
      assert.equal(found.length, 1);
      assert.equal(found[0].title, title);
      assert.deepEqual(found[0].tags, tags);
      assert.equal(found[0].dueAt, dueAt);
    });
  }
});

test("quoted titles lose their quotes only when they need them", async (t) => {
  const cases = [
    { text: '"Pay #rent"', title: "Pay #rent" },
    { text: '"Pay #rent" 📅 2025-01-01', title: "Pay #rent" },
    { text: '"Alpha 🔁 every day"', title: "Alpha 🔁 every day" },
    { text: '"Hello"', title: '"Hello"' },
    { text: '"Hello" world', title: '"Hello" world' },
    { text: '"\\"Pay #rent\\""', title: '"Pay #rent"' },
    { text: '"#urgent" #home', title: "#urgent" },
    { text: '"Hello" #home', title: '"Hello"' },
  ];
  for (const { text, title } of cases) {
    await t.test(text, () => assert.equal(taskLines(`- [ ] ${text}`)[0].title, title));
  }
});

test("every title written by taskLineTitle reads back whole (property)", () => {
  const random = seededRandom(20250301);
  const words = ["Pay", "rent", "#rent", "#urgent", "📅", "⏳", "🔁", "2025-01-01", "2025-01-01 09:30", "every",
    "day", '"', '\\', '"quoted"', "C#", "#中文", "\u2028", "\u2029", "\r", "x", "🎒", "-", "[ ]", "`#code`", "@home"];
  for (let round = 0; round < 3000; round++) {
    const count = random.int(1, 6);
    const parts = [];
    for (let i = 0; i < count; i++) parts.push(random.pick(words));
    const title = parts.join(random.chance(0.2) ? "\u00a0" : " ").trim();
    if (title === "" || /^\s|\s$/u.test(title)) continue;
    const written = taskLineTitle(title);
    const found = taskLines(`- [ ] ${written}`);
    // A title of only dates or repeat fields can never be a task line.
    if (found.length === 0) {
      assert.equal(written, title, `no task line for ${JSON.stringify(title)}`);
      continue;
    }
    assert.equal(found[0].title, title, `written as ${JSON.stringify(written)}`);
  }
});
