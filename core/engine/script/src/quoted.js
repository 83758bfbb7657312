// Titles in double quotes: lines write a title that would not read back on
// its own in double quotes, with inner quotes and backslashes escaped by a
// backslash, and reading removes them.

// A quoted text at the start of `rest`: from the opening quote to the first
// quote not escaped by a backslash ("\\" stands for a backslash). Null when
// it never closes.
export function readQuoted(rest) {
  let title = "";
  for (let i = 1; i < rest.length; i++) {
    const c = rest[i];
    if (c === "\\" && (rest[i + 1] === '"' || rest[i + 1] === "\\")) {
      title += rest[++i];
    } else if (c === '"') {
      return { title, after: rest.slice(i + 1) };
    } else {
      title += c;
    }
  }
  return null;
}

export function quote(title) {
  return `"${title.replace(/[\\"]/g, "\\$&")}"`;
}
