// Paginates a print request into sheet documents. Until the pagination lands
// the function answers with an error envelope so that callers fail cleanly.
export function printPages(request) {
  void request;
  return {
    ok: false,
    error: { code: "invalid_argument", message: "printPages is not available yet" },
  };
}
