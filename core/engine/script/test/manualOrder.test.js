// Manual task order.
import assert from "node:assert/strict";
import test from "node:test";

import { sortTasksManualOrder } from "../src/manualOrder.js";

test("orders by manual order, absent last, then creation time, then id", () => {
  const tasks = [
    { id: "e", createdAt: "2025-01-01T00:00:00Z" },
    { id: "b", manualOrder: 2, createdAt: "2025-01-05T00:00:00Z" },
    { id: "d", manualOrder: null, createdAt: "2024-12-31T00:00:00Z" },
    { id: "a", manualOrder: 2, createdAt: "2025-01-05T00:00:00Z" },
    { id: "c", manualOrder: -1.5 },
    { id: "f", manualOrder: 2, createdAt: "2025-01-04T00:00:00Z" },
    { id: "g" },
  ];
  assert.deepEqual(sortTasksManualOrder({ tasks }), ["c", "f", "a", "b", "g", "d", "e"]);
});

test("an empty list orders to an empty list", () => {
  assert.deepEqual(sortTasksManualOrder({ tasks: [] }), []);
});

test("malformed tasks are refused", () => {
  const requests = [{}, { tasks: {} }, { tasks: [{}] }, { tasks: [{ id: "a", manualOrder: "1" }] }, { tasks: [{ id: "a", createdAt: 5 }] }];
  for (const request of requests) {
    assert.throws(() => sortTasksManualOrder(request), { code: "invalid_argument" }, JSON.stringify(request));
  }
});
