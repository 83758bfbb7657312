// The line model shared by every reader of note bodies: "\r\n" becomes "\n",
// the body is split at "\n", lines count from 0. Fenced code blocks (between
// fence lines of three or more backticks or tildes) are opaque.

export function splitLines(markdown) {
  return markdown.replace(/\r\n/g, "\n").split("\n");
}

// "[\s\S]" as in every line pattern: only "\n" ends a line.
const FENCE = /^[ \t]*(`{3,}|~{3,})([\s\S]*)$/;

// One flag per line: true for fence lines and everything between them. An
// unclosed fence runs to the end of the body.
export function fencedLines(lines) {
  const fenced = new Array(lines.length).fill(false);
  let open = null;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const first = firstNonBlank(line);
    if (first !== "`" && first !== "~") {
      if (open) fenced[i] = true;
      continue;
    }
    const match = FENCE.exec(line);
    if (!open) {
      // A backtick fence's info text may not hold backticks.
      if (match && !(match[1][0] === "`" && match[2].includes("`"))) {
        open = match[1];
        fenced[i] = true;
      }
      continue;
    }
    fenced[i] = true;
    if (match && match[1][0] === open[0] && match[1].length >= open.length && match[2].trim() === "") open = null;
  }
  return fenced;
}

function firstNonBlank(line) {
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (c !== " " && c !== "\t") return c;
  }
  return "";
}

export function leadingWhitespace(line) {
  let i = 0;
  while (i < line.length && (line[i] === " " || line[i] === "\t")) i++;
  return line.slice(0, i);
}

// Indent depth for nesting: a tab counts as four spaces.
export function indentWidth(indent) {
  let width = 0;
  for (let i = 0; i < indent.length; i++) width += indent[i] === "\t" ? 4 : 1;
  return width;
}

export function isBlank(line) {
  return line.trim() === "";
}

const LIST_ITEM = /^[ \t]*(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)/;

export function isListItem(line) {
  return LIST_ITEM.test(line);
}
