// The sheet's style sheet. The renderer lays printed content out at the paper
// width, so the sheet must be exactly the paper size for physical sizes to
// print true; everything else is drawn relative to it.
#include "core/engine/print/PrintDocument.h"

namespace corvelane::PrintDocument {
namespace {

// Font families only: the list is appended straight after "font:12px/1.5 ", and CSS wants the
// families last there. A size or weight added here would make the whole declaration invalid.
constexpr const char* kBase = "-apple-system,BlinkMacSystemFont,\"SF Pro Text\",\"PingFang SC\",\"Helvetica Neue\",sans-serif";
// Also used at the end of `font` shorthands. Each shorthand resets weight and line height to
// normal, so a rule that wants other values must set them after it, as .p-number does.
constexpr const char* kMono = "ui-monospace,\"SF Mono\",Menlo,monospace";
// The 0 minimum lets a column shrink below its content; with a plain 1fr, one long word could
// widen its day and squeeze the other six. The text has no closing semicolon, so the rules that
// splice it in add one.
constexpr const char* kSevenColumns = "display:grid;grid-template-columns:repeat(7,minmax(0,1fr))";

}  // namespace

// Splices the paper size, fonts and column template into a list of rules and joins them into one
// text. Orientation changes nothing but the width and height of .sheet. The list and month
// variants override the general .item rules because their selectors carry more classes, not
// because they come later.
std::string styleSheet(bool landscape) {
    // std::string copies, because two character pointers cannot be joined with +.
    const std::string base = kBase;
    const std::string mono = kMono;
    const std::string grid = kSevenColumns;
    // With border-box sizing the 12mm padding lies inside these sizes, so a portrait sheet leaves
    // 186mm by 273mm for content and a landscape sheet 273mm by 186mm.
    const char* width = landscape ? "297mm" : "210mm";
    // The height is fixed, so minimum heights further down have to fit in it. Six month rows of
    // 26mm take 156mm, which in landscape leaves 30mm of the 186mm for the header, the weekday row
    // and the footer.
    const char* height = landscape ? "210mm" : "297mm";
    // Entries are separated by commas alone: adjacent literals without one merge into a single
    // entry. The sheet is a flex column, so the footer's automatic top margin pushes it to the
    // bottom, while .month-grid and .blank-sheet grow into the free height. Ruled patterns repeat
    // at the last stop of their gradient: .blank-lined has 30px of gap and a 1px line, a step of
    // 31px or about 8.2mm on paper.
    std::string rules[] = {
        "*{box-sizing:border-box}",
        "body{margin:0;background:#fff;-webkit-font-smoothing:antialiased}",
        std::string(".sheet{width:") + width + ";height:" + height +
            ";padding:12mm;display:flex;flex-direction:column;background:#fff;color:#202322;font:12px/1.5 " + base +
            ";overflow-wrap:anywhere}",
        ".p-header{display:flex;align-items:flex-start;justify-content:space-between;gap:24px;padding-bottom:20px;"
        "border-bottom:2px solid #303734}",
        ".p-kicker{font:9px " + mono + ";letter-spacing:2px;color:#626c67}",
        ".p-header h1{font-size:28px;line-height:1.35;font-weight:600;letter-spacing:-.7px;margin:9px 0 5px;"
        "white-space:pre-wrap}",
        ".p-date{font:11px " + mono + ";color:#626c67;margin:0}",
        ".p-number{font:38px " + mono + ";font-weight:300;color:#9aa59f;line-height:1}",
        ".p-footer{display:flex;justify-content:space-between;gap:15px;margin-top:auto;padding-top:22px;font-size:9px;"
        "color:#626c67}",
        "ul{list-style:none;padding:0;margin:0}",
        ".item{display:flex;align-items:flex-start;gap:7px;margin:0 0 14px}",
        ".item>div{min-width:0;flex:1}",
        ".item-title{white-space:pre-wrap}",
        ".tag-chip{display:inline-block;background:#edf0ee;border-radius:4px;padding:0 4px;font-size:.85em;"
        "line-height:1.5;color:#626c67}",
        ".note-ref{display:block;font-style:italic;color:#626c67;font-size:11px;margin-top:3px;"
        "overflow-wrap:anywhere}",
        ".item small{display:block;font:10px " + mono + ";color:#626c67;margin-top:4px}",
        ".is-done .item-title{text-decoration:line-through;color:#626c67}",
        ".checkbox{flex:none;display:inline-flex;align-items:center;justify-content:center;border:1px solid #8b9790;"
        "border-radius:2px;width:11px;height:11px;margin-top:4px;font-size:9px;line-height:1}",
        ".event-mark{flex:none;width:5px;height:5px;border-radius:50%;background:#626c67;margin:7px 3px 0}",
        ".overflow{font-size:10px;color:#626c67;margin-top:15px}",
        ".list-body .item{margin:0;padding:12px 0;border-bottom:1px solid #d2d7d4;gap:12px}",
        ".list-body .item>div{display:flex;align-items:baseline;justify-content:space-between;flex-wrap:wrap;"
        "gap:15px}",
        ".list-body .note-ref{flex-basis:100%}",
        ".list-body .item small{white-space:nowrap;flex:none;margin-top:0}",
        ".heading-row{display:flex;justify-content:space-between;font-size:9px;letter-spacing:1px;color:#626c67;"
        "padding:15px 0 10px;border-bottom:1px solid #d2d7d4}",
        ".week-grid{" + grid + ";min-height:100mm;border-bottom:1px solid #b9c0bc}",
        ".week-day{min-width:0;padding:12px 10px;border-right:1px solid #d2d7d4}"
        ".week-day:first-child{padding-left:0}.week-day:last-child{border-right:0}",
        ".week-day>header{display:flex;justify-content:space-between;align-items:baseline;margin-bottom:20px;"
        "color:#626c67;font-size:10px}.week-day>header strong{font:21px " + mono + ";color:#303734}",
        ".month-dow{" + grid + ";padding:14px 0 8px;border-bottom:1px solid #b9c0bc}"
        ".month-dow span{font:9px " + mono + ";letter-spacing:1px;color:#626c67;text-align:right;padding-right:10px}",
        ".month-grid{" + grid + ";flex:1;min-height:150mm}",
        ".mcell{min-width:0;min-height:26mm;padding:7px 8px;border-right:1px solid #d2d7d4;"
        "border-bottom:1px solid #d2d7d4}.mcell:nth-child(7n){border-right:0}",
        ".mcell>header{display:flex;justify-content:flex-end;margin-bottom:6px}"
        ".mcell>header strong{font:11px " + mono + ";color:#303734}",
        ".mcell.is-blank{background:repeating-linear-gradient(45deg,transparent 0,transparent 7px,#edf0ee 7px,"
        "#edf0ee 8px)}",
        ".mcell .item{gap:5px;margin:0 0 6px;font-size:10px;line-height:1.45}",
        ".mcell .checkbox{width:8px;height:8px;margin-top:3px;font-size:7px}",
        ".mcell .event-mark{margin-top:5px}",
        ".mcell .overflow{font-size:8px;margin:2px 0 0}",
        ".note-line{display:flex;align-items:flex-start;gap:12px;padding:10px 0;border-bottom:1px solid #edf0ee}",
        ".note-line.is-heading{padding-top:18px}.note-line.is-heading .note-title{font-weight:600;font-size:14px}",
        ".note-line.is-done .note-title{text-decoration:line-through;color:#626c67}",
        ".blank-sheet{flex:1}",
        ".blank-dots{background-image:radial-gradient(circle,#c6cdc9 1.1px,transparent 1.1px);"
        "background-size:16px 16px;background-position:7px 7px}",
        ".blank-lined{background:repeating-linear-gradient(to bottom,transparent 0,transparent 30px,#c6cdc9 30px,"
        "#c6cdc9 31px)}",
        ".blank-memo{background-image:repeating-linear-gradient(to right,transparent 0,transparent 88px,"
        "#c6cdc9 88px,#c6cdc9 89px),repeating-linear-gradient(to bottom,transparent 0,transparent 60px,"
        "#c6cdc9 60px,#c6cdc9 61px)}",
        ".blank-row{display:flex;min-height:36px;align-items:center;border-bottom:1px solid #d2d7d4}",
    };
    std::string out;
    for (const std::string& rule : rules) {
        // The break goes in front of each rule but the first, so the text neither starts nor ends
        // with one.
        if (!out.empty()) out += '\n';
        out += rule;
    }
    return out;
}

}  // namespace corvelane::PrintDocument
