// Reads a note body: its checklist lines, its event lines and every inline
// tag, skipping fenced code. See the note syntax in the user documentation.

import { isDayKey } from "./dates.js";
import { invalidArgument, requireObject, requireString } from "./envelope.js";
import { parseEventLine } from "./eventLine.js";
import { taskFieldRun, textBeforeRun, tokenize } from "./fields.js";
import { fencedLines, indentWidth, isBlank, isListItem, splitLines } from "./lines.js";
import { quote, readQuoted } from "./quoted.js";
import { collectTags } from "./tags.js";

// Only "\n" ends a line: "[\s\S]" keeps a lone "\r", U+2028 and U+2029 in
// the text, where "." would stop at them.
const TASK = /^([ \t]*)[-*+] \[([ xX])\] ([\s\S]*)$/;

// The title of a task text as written, without quote removal: the text
// before the trailing field run, or, when that is empty, the leading tags of
// the run (a text of only dates or a repeat rule has no title).
function plainTitle(text, tokens, run) {
  const before = textBeforeRun(text, tokens, run).trim();
  if (before !== "" || run.start >= tokens.length) return before;
  let end = run.start;
  for (const field of run.fields) {
    if (field.kind !== "tag") break;
    end = field.next;
  }
  return end === run.start ? "" : text.slice(tokens[run.start].start, tokens[end - 1].end);
}

// The title and fields a task text reads as. A title in double quotes
// followed only by fields loses its quotes when what they hold would not
// read back whole written bare in their place ("Pay #rent" bare reads as
// "Pay" tagged "rent"); any other quoted title keeps them, so notes written before this
// rule read as they did.
export function readTaskText(text) {
  if (text[0] === '"') {
    const quoted = readQuoted(text);
    if (quoted && (quoted.after === "" || /^\s/u.test(quoted.after))) {
      const inner = quoted.title;
      const restTokens = tokenize(quoted.after);
      const restRun = taskFieldRun(quoted.after, restTokens);
      // What the quotes hold, written bare in their place, would read as
      // another title: only then are they a quoted title.
      if (restRun.start === 0 && inner !== "" && inner.trim() === inner && taskTitleOf(inner + quoted.after) !== inner) {
        return { title: inner, fields: restRun.fields };
      }
    }
  }
  const tokens = tokenize(text);
  const run = taskFieldRun(text, tokens);
  return { title: plainTitle(text, tokens, run), fields: run.fields };
}

export function taskTitleOf(text) {
  return readTaskText(text).title;
}

// The text to write for `title` so that the task line reads it back whole:
// the title itself when it does, else the title in double quotes.
export function taskLineTitle(title) {
  if (taskTitleOf(title) === title) return title;
  const quoted = quote(title);
  return taskTitleOf(quoted) === title ? quoted : title;
}

// The task line document of one line, or null. `line` must not be fenced.
// `parentOf(indentWidth)` names the task line it is nested under, if any.
export function parseTaskLine(line, index, parentOf = () => undefined) {
  const match = TASK.exec(line);
  if (!match) return null;
  const text = match[3].trim();
  if (text === "") return null;
  const { title, fields } = readTaskText(text);
  if (title === "") return null;
  let scheduledAt = "";
  let dueAt;
  for (const field of fields) {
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
