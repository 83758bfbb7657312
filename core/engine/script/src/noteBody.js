// Reads a note body: its checklist lines, its event lines and every inline
// tag, skipping fenced code. See the note syntax in the user documentation.

import { isDayKey } from "./dates.js";
import { invalidArgument, requireObject, requireString } from "./envelope.js";
import { parseEventLine } from "./eventLine.js";
import { taskFieldRun, textBeforeRun, tokenize } from "./fields.js";
import { fencedLines, indentWidth, isBlank, isListItem, splitLines } from "./lines.js";
import { collectTags } from "./tags.js";

const TASK = /^([ \t]*)[-*+] \[([ xX])\] (.*)$/;

// The task line document of one line, or null. `line` must not be fenced.
// `parentOf(indentWidth)` names the task line it is nested under, if any.
export function parseTaskLine(line, index, parentOf = () => undefined) {
  const match = TASK.exec(line);
  if (!match) return null;
  const text = match[3].trim();
  if (text === "") return null;
  const tokens = tokenize(text);
  const run = taskFieldRun(text, tokens);
  const title = textBeforeRun(text, tokens, run).trim();
  if (title === "") return null;
  let scheduledAt = "";
  let dueAt;
  for (const field of run.fields) {
    if (field.kind === "scheduled") scheduledAt = field.value;
    else if (field.kind === "due") dueAt = field.value;
  }
  const tags = [];
  collectTags(text, tags, new Set());
  const indent = match[1];
  const draft = { title, done: match[2] !== " ", tags, scheduledAt };
  if (dueAt !== undefined) draft.dueAt = dueAt;
  const parentTitle = parentOf(indentWidth(indent), title);
  if (parentTitle !== undefined) draft.parentTitle = parentTitle;
  draft.text = text;
  draft.line = index;
  draft.lines = [index];
  draft.indent = indent;
  return draft;
}

export function parseNoteBody(request) {
  requireObject(request);
  const markdown = requireString(request, "markdown");
  const today = requireString(request, "today");
  if (!isDayKey(today)) throw invalidArgument("today must be a day key yyyy-MM-dd");

  const lines = splitLines(markdown);
  const fenced = fencedLines(lines);
  const events = [];
  const taskLines = [];
  const inlineTags = [];
  const seenTags = new Set();
  // Open task lines by rising indent: the nearest less indented one above is
  // the top once deeper or equal ones are popped.
  const parents = [];

  for (let index = 0; index < lines.length; index++) {
    const line = lines[index];
    if (fenced[index]) {
      // A fence at the left margin ends any list above it.
      if (line.length > 0 && line[0] !== " " && line[0] !== "\t") parents.length = 0;
      continue;
    }
    collectTags(line, inlineTags, seenTags);
    const first = line.trimStart()[0];
    if (first === "-" || first === "*" || first === "+") {
      const task = parseTaskLine(line, index, (width, title) => {
        while (parents.length > 0 && parents[parents.length - 1].width >= width) parents.pop();
        const parent = parents.length > 0 ? parents[parents.length - 1].title : undefined;
        parents.push({ width, title });
        return parent;
      });
      if (task) {
        taskLines.push(task);
        continue;
      }
      const event = parseEventLine(line, index, today);
      if (event) {
        events.push(event);
        continue;
      }
    }
    if (!isBlank(line) && !isListItem(line) && line[0] !== " " && line[0] !== "\t") parents.length = 0;
  }
  return { events, taskLines, inlineTags };
}
