// The reply envelope of every engine function. Functions never throw across
// the boundary: a failure becomes { ok: false, error: { code, message } }
// with one of the three codes the native bridge knows.

export const ErrorCode = Object.freeze({
  engineUnavailable: "engine_unavailable",
  invalidArgument: "invalid_argument",
  parseFailed: "parse_failed",
});

export class EngineError extends Error {
  constructor(code, message) {
    super(message);
    this.name = "EngineError";
    this.code = code;
  }
}

export function invalidArgument(message) {
  return new EngineError(ErrorCode.invalidArgument, message);
}

export function failure(error) {
  if (error instanceof EngineError) {
    return { ok: false, error: { code: error.code, message: error.message } };
  }
  // Anything else is a fault in the engine itself, reported as a failed parse
  // so the caller gets a clean error instead of an exception.
  const detail = error && typeof error.message === "string" ? error.message : String(error);
  return { ok: false, error: { code: ErrorCode.parseFailed, message: `engine failure: ${detail}` } };
}

// Wraps a function that returns its data (or throws) into one that answers
// with an envelope.
export function enveloped(fn) {
  return (...args) => {
    try {
      return { ok: true, data: fn(...args) };
    } catch (error) {
      return failure(error);
    }
  };
}

export function requireObject(request, what = "request") {
  if (request === null || typeof request !== "object" || Array.isArray(request)) {
    throw invalidArgument(`${what} must be an object`);
  }
  return request;
}

export function requireString(object, key) {
  const value = object[key];
  if (typeof value !== "string") throw invalidArgument(`${key} must be a string`);
  return value;
}

export function optionalString(object, key) {
  const value = object[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw invalidArgument(`${key} must be a string`);
  return value;
}
