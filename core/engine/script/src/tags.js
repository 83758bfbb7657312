// Inline tags, by the same rule as the printed tag chips: "#" starts a tag at
// the start of a text or after any character other than an ASCII letter or
// digit, "_", "/", "&" or "-"; the name is the run of Unicode letters,
// numbers, "_", "/" and "-" after it. Nothing inside inline code is a tag.

const NAME_RUN = /[\p{L}\p{N}_/-]+/uy;
const WHOLE_NAME = /^[\p{L}\p{N}_/-]+$/u;

function blocksTag(code) {
  return (
    (code >= 0x30 && code <= 0x39) ||
    (code >= 0x41 && code <= 0x5a) ||
    (code >= 0x61 && code <= 0x7a) ||
    code === 0x5f || // _
    code === 0x2f || // /
    code === 0x26 || // &
    code === 0x2d // -
  );
}

export function isTagName(name) {
  return typeof name === "string" && WHOLE_NAME.test(name);
}

// The tag name starting with the "#" at `index`, or null.
export function tagAt(text, index) {
  if (text.charCodeAt(index) !== 0x23) return null;
  if (index > 0 && blocksTag(text.charCodeAt(index - 1))) return null;
  NAME_RUN.lastIndex = index + 1;
  const match = NAME_RUN.exec(text);
  return match ? match[0] : null;
}

// Length of the backtick run at `index`.
function backtickRun(text, index) {
  let end = index;
  while (end < text.length && text.charCodeAt(end) === 0x60) end++;
  return end - index;
}

// Where the code span opened by the run at `index` ends (after its closing
// run of the same length), or -1 when it never closes.
function codeSpanEnd(text, index, length) {
  let i = index + length;
  while (i < text.length) {
    const next = text.indexOf("`", i);
    if (next < 0) return -1;
    const run = backtickRun(text, next);
    if (run === length) return next + run;
    i = next + run;
  }
  return -1;
}

// Every tag of `text` outside inline code, in order, as { name, start, end }
// (start at the "#", end after the name, UTF-16 offsets).
export function findTags(text) {
  const found = [];
  if (text.indexOf("#") < 0) return found;
  let i = 0;
  while (i < text.length) {
    const code = text.charCodeAt(i);
    if (code === 0x60) {
      const length = backtickRun(text, i);
      const end = codeSpanEnd(text, i, length);
      i = end < 0 ? i + length : end;
      continue;
    }
    if (code === 0x23) {
      const name = tagAt(text, i);
      if (name) {
        found.push({ name, start: i, end: i + 1 + name.length });
        i += 1 + name.length;
        continue;
      }
    }
    i++;
  }
  return found;
}

// Adds the tag names of `text` to `names`, skipping those in `seen`.
export function collectTags(text, names, seen) {
  if (text.indexOf("#") < 0) return;
  for (const { name } of findTags(text)) {
    if (!seen.has(name)) {
      seen.add(name);
      names.push(name);
    }
  }
}

// The name when the whole token is one tag ("#work"), else null.
export function tagToken(token) {
  if (token.charCodeAt(0) !== 0x23) return null;
  const name = tagAt(token, 0);
  return name !== null && name.length === token.length - 1 ? name : null;
}
