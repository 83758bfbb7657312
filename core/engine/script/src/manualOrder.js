// Manual task order: tasks with a manual order first, by that order; then
// those without; ties by creation time, then by id. The request is
// { "tasks": [ { "id", "manualOrder"?, "createdAt"? } ] } and the reply the
// ids in order.

import { invalidArgument, requireObject } from "./envelope.js";

function compareText(a, b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

export function sortTasksManualOrder(request) {
  requireObject(request);
  const tasks = request.tasks;
  if (!Array.isArray(tasks)) throw invalidArgument("tasks must be a list");
  const rows = tasks.map((task, index) => {
    requireObject(task, `tasks[${index}]`);
    if (typeof task.id !== "string") throw invalidArgument(`tasks[${index}].id must be a string`);
    const order = task.manualOrder;
    if (order !== undefined && order !== null && !Number.isFinite(order)) {
      throw invalidArgument(`tasks[${index}].manualOrder must be a number`);
    }
    const createdAt = task.createdAt;
    if (createdAt !== undefined && createdAt !== null && typeof createdAt !== "string") {
      throw invalidArgument(`tasks[${index}].createdAt must be a string`);
    }
    return { id: task.id, order: order ?? null, createdAt: createdAt ?? "" };
  });
  rows.sort((a, b) => {
    if (a.order !== null && b.order !== null && a.order !== b.order) return a.order - b.order;
    if ((a.order === null) !== (b.order === null)) return a.order === null ? 1 : -1;
    return compareText(a.createdAt, b.createdAt) || compareText(a.id, b.id);
  });
  return rows.map((row) => row.id);
}
