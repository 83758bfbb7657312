// Shared by the script tests: the bundle as the native bridge loads it (one
// IIFE evaluated in a fresh context) and a seeded random source for the
// property tests, so every failure can be replayed.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
export const entry = path.join(here, "..", "src", "index.js");

let cachedSource = null;

// The bundled script text, built with the same options as the build.
export function bundleSource() {
  if (cachedSource === null) {
    const folder = mkdtempSync(path.join(tmpdir(), "core-engine-"));
    try {
      const out = path.join(folder, "core-engine.js");
      execFileSync(
        "esbuild",
        [entry, "--bundle", "--format=iife", "--global-name=CorvelaneCoreEngine", "--target=es2020",
          "--log-level=warning", `--outfile=${out}`],
        { stdio: ["ignore", "ignore", "inherit"] },
      );
      cachedSource = readFileSync(out, "utf8");
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }
  return cachedSource;
}

// A fresh context with the bundle evaluated, like the native engine's.
export function loadEngine() {
  const context = vm.createContext({});
  vm.runInContext(bundleSource(), context);
  return { context, engine: vm.runInContext("CorvelaneCoreEngine", context) };
}

// Calls a function the way the native bridge does: JSON text in, JSON text
// out, so the reply is read as plain JSON in this realm.
export function callLikeBridge(context, name, request) {
  const script = `JSON.stringify(CorvelaneCoreEngine.${name}(JSON.parse(${JSON.stringify(JSON.stringify(request))})))`;
  return JSON.parse(vm.runInContext(script, context));
}

export function seededRandom(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (low, high) => low + Math.floor(next() * (high - low + 1)),
    pick: (items) => items[Math.floor(next() * items.length)],
    chance: (p) => next() < p,
  };
}

// Asserts that no value anywhere in the document is null.
export function findNull(value, at = "data") {
  if (value === null) return at;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const found = findNull(value[i], `${at}[${i}]`);
      if (found) return found;
    }
  } else if (typeof value === "object") {
    for (const [key, inner] of Object.entries(value)) {
      const found = findNull(inner, `${at}.${key}`);
      if (found) return found;
    }
  }
  return null;
}
