/*
 * Turns an accelerator text into one key code and a mask of modifier bits. The text is cut at each
 * plus sign into trimmed, lower-cased pieces; the last must be a name in the key table, the ones
 * before it modifier words. A single piece that fails makes the whole result absent.
 */
#include "app/shell/capture/HotKeyAccelerator.h"

#include "app/shell/capture/HotKeyKeyTable.h"
#include "core/base/Text.h"

#include <string>
#include <vector>

namespace corvelane {

namespace {

// Every name in the table is ASCII, so lower-casing ASCII letters is enough:
// a piece with other letters cannot match whatever its case.
std::string trimmedLower(std::string_view text) {
    std::string result = trimmed(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// The first group shares bit 256 while "ctrl" and "control" give 4096, so "CommandOrControl+K" and
// "Ctrl+K" are two different combinations.
std::optional<std::uint32_t> modifierBit(const std::string& word) {
    if (word == "commandorcontrol" || word == "command" || word == "meta" || word == "super") {
        return HotKeyModifier::command;
    }
    if (word == "control" || word == "ctrl") return HotKeyModifier::control;
    if (word == "alt" || word == "option") return HotKeyModifier::option;
    if (word == "shift") return HotKeyModifier::shift;
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> hotKeyCode(std::string_view name) {
    const std::string key = trimmedLower(name);
    for (const HotKeyName& entry : kHotKeyNames) {
        if (entry.name == key) return entry.keyCode;
    }
    return std::nullopt;
}

std::optional<ParsedHotKey> parseHotKeyAccelerator(std::string_view accelerator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= accelerator.size()) {
        std::size_t plus = accelerator.find('+', start);
        if (plus == std::string_view::npos) plus = accelerator.size();
        std::string piece = trimmedLower(accelerator.substr(start, plus - start));
        // Empty pieces are dropped: "Ctrl++K" parses like "Ctrl+K", while "Ctrl++" keeps one piece
        // and is refused below.
        if (!piece.empty()) pieces.push_back(std::move(piece));
        start = plus + 1;
    }
    if (pieces.size() < 2) return std::nullopt;

    ParsedHotKey parsed;
    // "Shift+Control+K" gives 512 | 4096 = 4608 with key code 40; a modifier named twice just sets
    // its bit again.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        auto bit = modifierBit(pieces[i]);
        if (!bit) return std::nullopt;
        parsed.modifiers |= *bit;
    }
    auto code = hotKeyCode(pieces.back());
    if (!code) return std::nullopt;
    parsed.keyCode = *code;
    return parsed;
}

}  // namespace corvelane
