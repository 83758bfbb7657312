// The bundle's contract with the native bridge: one global object with the
// six functions, each answering with an envelope and never throwing.
import assert from "node:assert/strict";
import test from "node:test";

import { callLikeBridge, findNull, loadEngine } from "./helpers.js";

const FUNCTIONS = [
  "parseNoteBody",
  "canonicalEventLine",
  "expandRecurrence",
  "parseTaskDraft",
  "printPages",
  "sortTasksManualOrder",
];
const CODES = ["engine_unavailable", "invalid_argument", "parse_failed"];

test("the bundle defines CorvelaneCoreEngine with every engine function", () => {
  const { engine } = loadEngine();
  for (const name of FUNCTIONS) assert.equal(typeof engine[name], "function", name);
});

test("the smoke test of the native bridge passes", () => {
  const { context } = loadEngine();
  const reply = callLikeBridge(context, "parseNoteBody", { markdown: "", today: "2026-01-01" });
  assert.deepEqual(reply, { ok: true, data: { events: [], taskLines: [], inlineTags: [] } });
});

test("malformed requests come back as invalid_argument envelopes, never as throws", () => {
  const { engine } = loadEngine();
  const garbage = [undefined, null, 42, "text", [], {}, { markdown: 7, today: "2026-01-01" }];
  for (const name of FUNCTIONS.filter((fn) => fn !== "printPages")) {
    for (const request of garbage) {
      const reply = name === "parseTaskDraft" ? engine[name](request, request) : engine[name](request);
      assert.equal(reply.ok, false, `${name}(${JSON.stringify(request)})`);
      assert.equal(reply.error.code, "invalid_argument", `${name}(${JSON.stringify(request)})`);
      assert.equal(typeof reply.error.message, "string");
      assert.ok(!("data" in reply));
    }
  }
});

test("every error code a function answers with is one the bridge knows", () => {
  const { engine } = loadEngine();
  const replies = [
    engine.parseNoteBody({ markdown: "x", today: "2026-13-01" }),
    engine.expandRecurrence({ rule: "weekly", startKey: "2026-01-01", fromKey: "2026-01-01", toKey: "2026-02-01" }),
    engine.canonicalEventLine({ title: "x", startAt: "soon", indent: "" }),
    engine.parseTaskDraft("x", "yesterday"),
    engine.printPages(null),
  ];
  for (const reply of replies) {
    assert.equal(reply.ok, false);
    assert.ok(CODES.includes(reply.error.code), reply.error.code);
  }
});

test("replies never carry null for an absent field", () => {
  const { context } = loadEngine();
  const replies = [
    callLikeBridge(context, "parseNoteBody", {
      markdown: "- [ ] a #x\n  - [x] b 📅 2026-01-02\n- 2026-01-03 Trip\n- today 09:00 Call ⏰ 5",
      today: "2026-01-01",
    }),
    callLikeBridge(context, "sortTasksManualOrder", { tasks: [{ id: "a", manualOrder: null }, { id: "b" }] }),
  ];
  for (const reply of replies) {
    assert.equal(reply.ok, true);
    assert.equal(findNull(reply.data), null);
  }
});
