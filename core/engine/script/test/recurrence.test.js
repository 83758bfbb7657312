// Recurrence rules: normalisation, expansion and the everyday phrases.
import assert from "node:assert/strict";
import test from "node:test";

import { expandRecurrence, MAX_OCCURRENCES, normalizedRule, parseRule, ruleFromPhrase, step } from "../src/recurrence.js";
import { seededRandom } from "./helpers.js";

function expand(rule, startKey, fromKey, toKey) {
  return expandRecurrence({ rule, startKey, fromKey, toKey });
}

test("rule texts normalise or are refused", async (t) => {
  const cases = [
    ["FREQ=WEEKLY", "RRULE:FREQ=WEEKLY"],
    ["  rrule:freq=weekly;interval=2;byday=we ", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=WE"],
    ["repeat::🔁 FREQ=DAILY", "RRULE:FREQ=DAILY"],
    ["🔁 repeat::FREQ=DAILY", null],
    ["FREQ=DAILY; ;INTERVAL=2", "RRULE:FREQ=DAILY;;INTERVAL=2"],
    ["FREQ=DAILY;;INTERVAL=2", "RRULE:FREQ=DAILY;INTERVAL=2"],
    ["weekly", null],
    ["every day", null],
    ["", null],
  ];
  for (const [text, expected] of cases) {
    await t.test(text || "(empty)", () => assert.equal(normalizedRule(text), expected));
  }
});

test("expansions", async (t) => {
  const cases = [
    ["daily within the window", "FREQ=DAILY", "2025-03-01", "2025-03-03", "2025-03-05", ["2025-03-03", "2025-03-04", "2025-03-05"]],
    ["every other week", "RRULE:FREQ=WEEKLY;INTERVAL=2", "2025-03-05", "2025-03-01", "2025-04-10", ["2025-03-05", "2025-03-19", "2025-04-02"]],
    ["monthly clamps to the day being advanced", "FREQ=MONTHLY", "2025-01-31", "2025-01-01", "2025-04-30", ["2025-01-31", "2025-02-28", "2025-03-28", "2025-04-28"]],
    ["every three months across a year", "FREQ=MONTHLY;INTERVAL=3", "2025-11-30", "2025-01-01", "2026-06-01", ["2025-11-30", "2026-02-28", "2026-05-28"]],
    ["yearly from a leap day", "FREQ=YEARLY", "2024-02-29", "2024-01-01", "2026-12-31", ["2024-02-29", "2025-02-28", "2026-02-28"]],
    ["UNTIL in the compact form is inclusive", "FREQ=DAILY;UNTIL=20250311", "2025-03-09", "2025-03-01", "2025-03-31", ["2025-03-09", "2025-03-10", "2025-03-11"]],
    ["UNTIL with a time compares as text", "FREQ=YEARLY;UNTIL=20251231T235959Z", "2024-06-01", "2024-01-01", "2030-01-01", ["2024-06-01", "2025-06-01"]],
    ["bad INTERVAL counts as one", "FREQ=DAILY;INTERVAL=two", "2025-03-01", "2025-03-01", "2025-03-02", ["2025-03-01", "2025-03-02"]],
    ["INTERVAL=+3", "FREQ=DAILY;INTERVAL=+3", "2025-03-01", "2025-03-01", "2025-03-07", ["2025-03-01", "2025-03-04", "2025-03-07"]],
    ["nothing before the start", "FREQ=DAILY", "2025-03-10", "2025-03-01", "2025-03-11", ["2025-03-10", "2025-03-11"]],
    ["an empty window", "FREQ=DAILY", "2025-03-01", "2025-03-05", "2025-03-04", []],
    ["a huge interval ends the series", "FREQ=WEEKLY;INTERVAL=9223372036854775807", "2025-03-01", "2025-01-01", "9999-12-31", ["2025-03-01"]],
  ];
  for (const [name, rule, start, from, to, expected] of cases) {
    await t.test(name, () => assert.deepEqual(expand(rule, start, from, to), expected));
  }
});

test("unusable rules and day keys are refused", () => {
  const requests = [
    ["weekly", "2025-03-01", "2025-03-01", "2025-03-02"],
    ["FREQ=DAILY;FREQ=HOURLY", "2025-03-01", "2025-03-01", "2025-03-02"],
    ["FREQ=DAILYX", "2025-03-01", "2025-03-01", "2025-03-02"],
    ["FREQ=DAILY", "2025-02-30", "2025-03-01", "2025-03-02"],
    ["FREQ=DAILY", "2025-03-01", "march", "2025-03-02"],
  ];
  for (const args of requests) assert.throws(() => expand(...args), { code: "invalid_argument" }, args.join(" "));
});

test("everyday phrases become rule text", async (t) => {
  const cases = [
    ["every day", "RRULE:FREQ=DAILY"],
    ["Every  Week", "RRULE:FREQ=WEEKLY"],
    ["每月", "RRULE:FREQ=MONTHLY"],
    ["每年", "RRULE:FREQ=YEARLY"],
    ["every 3 days", "RRULE:FREQ=DAILY;INTERVAL=3"],
    ["every 1 month", "RRULE:FREQ=MONTHLY;INTERVAL=1"],
    ["every 2 years", "RRULE:FREQ=YEARLY;INTERVAL=2"],
    ["FREQ=DAILY", "FREQ=DAILY"],
    ["every other day", "every other day"],
  ];
  for (const [phrase, rule] of cases) await t.test(phrase, () => assert.equal(ruleFromPhrase(phrase), rule));
});

test("expansions are bounded", async (t) => {
  await t.test("a daily rule over every year is refused", () => {
    assert.throws(() => expand("FREQ=DAILY", "0001-01-01", "0001-01-01", "9999-12-31"), (error) => {
      assert.equal(error.code, "invalid_argument");
      assert.match(error.message, /more than 10000 occurrences/);
      return true;
    });
  });
  await t.test("exactly the bound is answered", () => {
    const keys = expand("FREQ=DAILY", "2000-01-01", "2000-01-01", "2027-05-18");
    assert.equal(keys.length, MAX_OCCURRENCES);
    assert.equal(keys.at(-1), "2027-05-18");
  });
  await t.test("a window far after the start is reached without walking to it", () => {
    assert.deepEqual(expand("FREQ=WEEKLY;INTERVAL=3", "0001-01-01", "9999-12-01", "9999-12-31"),
      expandByWalking("FREQ=WEEKLY;INTERVAL=3", "0001-01-01", "9999-12-01", "9999-12-31"));
  });
});

// The expansion by stepping from the start, as the rule defines it.
function expandByWalking(ruleText, startKey, fromKey, toKey) {
  const rule = parseRule(ruleText);
  const found = [];
  for (let key = startKey; key !== null && key <= toKey; key = step(key, rule.frequency, rule.interval)) {
    if (rule.untilKey !== null && rule.untilKey < key) break;
    if (key >= fromKey) found.push(key);
  }
  return found;
}

test("skipping to the window gives what stepping gives (property)", () => {
  const random = seededRandom(7);
  const day = (low, high) => {
    const year = random.int(low, high);
    return `${String(year).padStart(4, "0")}-${String(random.int(1, 12)).padStart(2, "0")}-${String(random.int(1, 28)).padStart(2, "0")}`;
  };
  for (let round = 0; round < 300; round++) {
    const frequency = random.pick(["DAILY", "WEEKLY"]);
    const rule = `FREQ=${frequency};INTERVAL=${random.int(1, 40)}${random.chance(0.3) ? `;UNTIL=${day(2000, 2003).replaceAll("-", "")}` : ""}`;
    const start = day(1990, 2002);
    const from = day(1995, 2003);
    const to = day(2003, 2004);
    assert.deepEqual(expand(rule, start, from, to), expandByWalking(rule, start, from, to), `${rule} ${start} ${from} ${to}`);
  }
});
