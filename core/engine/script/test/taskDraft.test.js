// Quick-capture lines: tags, due days and times in Chinese and English.
import assert from "node:assert/strict";
import test from "node:test";

import { parseTaskDraft } from "../src/taskDraft.js";

// 2025-03-05 is a Wednesday.
const TODAY = "2025-03-05";

test("drafts", async (t) => {
  const cases = [
    // text, title, tags, dueDate, dueTime
    ["Buy milk", "Buy milk", [], "", ""],
    ["", "", [], "", ""],
    ["今天 交报告", "交报告", [], "2025-03-05", ""],
    ["明天下午3点开会 #工作", "开会", ["工作"], "2025-03-06", "15:00"],
    ["后天 上午9点半 体检", "体检", [], "2025-03-07", "09:30"],
    ["晚上8点 跑步", "跑步", [], "2025-03-05", "20:00"],
    ["周一 例会", "例会", [], "2025-03-10", ""],
    ["周三 今天就是周三", "今天就是周三", [], "2025-03-05", ""],
    ["星期日 爬山", "爬山", [], "2025-03-09", ""],
    ["下周五 交房租 10:00", "交房租", [], "2025-03-14", "10:00"],
    ["下周一 开工", "开工", [], "2025-03-10", ""],
    ["每周一 例会", "每周一 例会", [], "", ""],
    ["3点15分 电话", "电话", [], "2025-03-05", "03:15"],
    ["call mom tomorrow 3pm #family", "call mom", ["family"], "2025-03-06", "15:00"],
    ["Today 9:30 standup", "standup", [], "2025-03-05", "09:30"],
    ["fri review #work #q1", "review", ["work", "q1"], "2025-03-07", ""],
    ["wed sync", "sync", [], "2025-03-05", ""],
    ["next fri deploy 15:00", "deploy", [], "2025-03-14", "15:00"],
    ["Next Monday kickoff 12am", "kickoff", [], "2025-03-10", "00:00"],
    ["lunch 12pm", "lunch", [], "2025-03-05", "12:00"],
    ["ship 2025-04-01 5:45pm", "ship", [], "2025-04-01", "17:45"],
    ["monitor the sundial", "monitor the sundial", [], "", ""],
    ["v2:30 release", "v2:30 release", [], "", ""],
    ["25:00 never", "25:00 never", [], "", ""],
    ["tag #a and #a again", "tag and again", ["a"], "", ""],
    // The midnight that ends a day is the next day's 00:00.
    ["晚上12点 睡觉", "睡觉", [], "2025-03-06", "00:00"],
    ["明天晚上12点 睡觉", "睡觉", [], "2025-03-07", "00:00"],
    ["deploy 24:00", "deploy", [], "2025-03-06", "00:00"],
    ["24点 发布", "发布", [], "2025-03-06", "00:00"],
    ["24:30 never", "24:30 never", [], "", ""],
    ["中午12点 午饭", "午饭", [], "2025-03-05", "12:00"],
    // An "at" or "在" left before a time goes with it.
    ["call bob at 9:30", "call bob", [], "2025-03-05", "09:30"],
    ["call bob At 3pm tomorrow", "call bob", [], "2025-03-06", "15:00"],
    ["meet at the cafe 10:00", "meet at the cafe", [], "2025-03-05", "10:00"],
    ["chat 10:00", "chat", [], "2025-03-05", "10:00"],
    ["明天在3点开会", "开会", [], "2025-03-06", "03:00"],
    ["whatat 9:30", "whatat", [], "2025-03-05", "09:30"],
  ];
  for (const [text, title, tags, dueDate, dueTime] of cases) {
    await t.test(text || "(empty)", () => {
      const draft = parseTaskDraft(text, TODAY);
      assert.deepEqual(
        { title: draft.title, tags: draft.tags, dueDate: draft.dueDate, dueTime: draft.dueTime },
        { title, tags, dueDate, dueTime },
      );
    });
  }
});

test("days count across month and year ends by civil arithmetic", () => {
  assert.equal(parseTaskDraft("明天", "2024-02-28").dueDate, "2024-02-29");
  assert.equal(parseTaskDraft("后天", "2024-12-31").dueDate, "2025-01-02");
  assert.equal(parseTaskDraft("mon", "2024-12-31").dueDate, "2025-01-06");
  assert.equal(parseTaskDraft("下周日", "2025-03-09").dueDate, "2025-03-16");
});

test("highlights cover what was recognised, in order", () => {
  const text = "明天 下午3点 开会 #工作";
  const draft = parseTaskDraft(text, TODAY);
  assert.deepEqual(
    draft.highlights.map(({ kind, text: spanText }) => [kind, spanText]),
    [["date", "明天"], ["time", "下午3点"], ["tag", "#工作"]],
  );
  for (const span of draft.highlights) assert.equal(text.slice(span.start, span.end), span.text);
});

test("dueAt is composed from the day and the time", () => {
  assert.equal(parseTaskDraft("明天 9:05 x", TODAY).dueAt, "2025-03-06T09:05:00");
  assert.equal(parseTaskDraft("明天 x", TODAY).dueAt, "2025-03-06");
  assert.equal("dueAt" in parseTaskDraft("x", TODAY), false);
});

test("a day key that is not one is refused", () => {
  assert.throws(() => parseTaskDraft("x", "2025-02-30"), { code: "invalid_argument" });
  assert.throws(() => parseTaskDraft(5, TODAY), { code: "invalid_argument" });
});
