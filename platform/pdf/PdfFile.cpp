/*
 * Finds numbered objects in a PDF through its plain-text cross-reference tables and cuts out their
 * values as slices of the file, building no object tree. The syntax helpers form layers: nextToken
 * splits text, objectEnd uses it to measure one whole value, and entries and elements use both to
 * split dictionaries and arrays. PdfFile::open walks the chain of tables and fills offsets_, which
 * object and listed then consult; resolve and lookup reach other objects through object. Syntax
 * that cannot be read comes back as nullopt, or as npos from objectEnd.
 */
#include "platform/pdf/PdfFile.h"

#include <charconv>

namespace corvelane::platform {
namespace pdfsyntax {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// open stands for <<, [ and {, and close for their counterparts, so a caller that needs one
// certain bracket must look at the text itself. end means that only space was left; bad means an
// unclosed string or a stray > or ).
enum class Kind { end, open, close, string, name, regular, bad };

// Offsets into the scanned text: begin is the first character after any space, end is one past the
// last.
struct Token {
    Kind kind;
    std::size_t begin;
    std::size_t end;
};

// The token at or after `pos`. Dictionaries and arrays open and close with
// tokens of their own; strings, names and regular tokens (numbers,
// keywords) are whole tokens.
Token nextToken(std::string_view text, std::size_t pos) {
    pos = skipSpace(text, pos);
    if (pos >= text.size()) return {Kind::end, pos, pos};
    const char c = text[pos];
    if (c == '(') {
        // Parentheses nest and a backslash hides the character after it, so (a(b)c) and (a\)b) are
        // each one token. The scan starts on the opening parenthesis itself, which brings depth to
        // 1.
        int depth = 0;
        for (std::size_t i = pos; i < text.size(); ++i) {
            if (text[i] == '\\') ++i;
            else if (text[i] == '(') ++depth;
            else if (text[i] == ')' && --depth == 0) return {Kind::string, pos, i + 1};
        }
        return {Kind::bad, pos, text.size()};
    }
    if (c == '<') {
        // Tested before the hex string, or a dictionary would be read as a string ending at the
        // next >.
        if (pos + 1 < text.size() && text[pos + 1] == '<') return {Kind::open, pos, pos + 2};
        const std::size_t close = text.find('>', pos);
        if (close == npos) return {Kind::bad, pos, text.size()};
        return {Kind::string, pos, close + 1};
    }
    if (c == '>') {
        if (pos + 1 < text.size() && text[pos + 1] == '>') return {Kind::close, pos, pos + 2};
        return {Kind::bad, pos, pos + 1};
    }
    if (c == '[' || c == '{') return {Kind::open, pos, pos + 1};
    if (c == ']' || c == '}') return {Kind::close, pos, pos + 1};
    if (c == ')') return {Kind::bad, pos, pos + 1};
    // The first character is taken untested, because the slash of a name is itself a delimiter and
    // would end the token at once. /A/B therefore gives two names.
    std::size_t end = pos + 1;
    while (end < text.size() && !isWhite(text[end]) && !isDelimiter(text[end])) ++end;
    return {c == '/' ? Kind::name : Kind::regular, pos, end};
}

// The whole token must be an integer: 1.5 stops at the point and gives nullopt, as does a value
// too large for long long. from_chars refuses a leading plus, so that is stepped over first.
std::optional<long long> integer(std::string_view token) {
    long long value = 0;
    const char* first = token.data();
    if (!token.empty() && token.front() == '+') ++first;
    const auto [end, failure] = std::from_chars(first, token.data() + token.size(), value);
    if (failure != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return value;
}

// When the regular token at `first` begins a reference "N G R": the end of
// the "R" and N.
std::optional<std::pair<std::size_t, int>> referenceAt(std::string_view text, const Token& first) {
    const auto number = integer(text.substr(first.begin, first.end - first.begin));
    // 8388607 is also the highest object number that PdfFile::open makes room for, as it accepts
    // at most 8388608 slots.
    if (!number || *number < 0 || *number > 8388607) return std::nullopt;
    const Token generation = nextToken(text, first.end);
    if (generation.kind != Kind::regular || !integer(text.substr(generation.begin, generation.end - generation.begin)))
        return std::nullopt;
    const Token r = nextToken(text, generation.end);
    if (r.kind != Kind::regular || text.substr(r.begin, r.end - r.begin) != "R") return std::nullopt;
    return std::pair{r.end, static_cast<int>(*number)};
}

}  // namespace

// A comment counts as space up to its line end, which the next round then skips as white. Returns
// text.size() when nothing else follows; a pos already past the end comes back unchanged.
std::size_t skipSpace(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        if (isWhite(text[pos])) {
            ++pos;
        } else if (text[pos] == '%') {
            while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') ++pos;
        } else {
            break;
        }
    }
    return pos;
}

// Returns the end of the one value at or after pos. Brackets raise and lower depth, and the value
// is complete once a token leaves depth at 0: for [1 [2]] the depth runs 1, 1, 2, 2, 1, 0. A
// closing bracket before any value gives npos, which is how entries notices a key without a value.
std::size_t objectEnd(std::string_view text, std::size_t pos) {
    int depth = 0;
    for (;;) {
        const Token token = nextToken(text, pos);
        switch (token.kind) {
        case Kind::end:
        case Kind::bad:
            return npos;
        case Kind::open:
            ++depth;
            break;
        case Kind::close:
            if (--depth < 0) return npos;
            break;
        case Kind::regular:
            // A number may be the start of a reference, so this looks ahead before settling for
            // the number alone. In [1 2 0 R] the 1 is followed by 2 and 0, not R, and stands
            // alone; 2 0 R is then taken whole.
            if (auto ref = referenceAt(text, token)) {
                if (depth == 0) return ref->first;
                pos = ref->first;
                continue;
            }
            break;
        default:
            break;
        }
        pos = token.end;
        if (depth == 0) return pos;
    }
}

// Keys keep their slash, so callers compare with "/Length" and not "Length". Entries stay in file
// order with duplicates kept, and one malformed entry fails the whole dictionary.
std::optional<std::vector<Entry>> entries(std::string_view dictionary) {
    Token open = nextToken(dictionary, 0);
    if (open.kind != Kind::open || dictionary.substr(open.begin, 2) != "<<") return std::nullopt;
    std::vector<Entry> result;
    std::size_t pos = open.end;
    for (;;) {
        const Token key = nextToken(dictionary, pos);
        if (key.kind == Kind::close && dictionary.substr(key.begin, 2) == ">>") return result;
        if (key.kind != Kind::name) return std::nullopt;
        const std::size_t valueBegin = skipSpace(dictionary, key.end);
        const std::size_t valueEnd = objectEnd(dictionary, key.end);
        if (valueEnd == npos) return std::nullopt;
        result.push_back({dictionary.substr(key.begin, key.end - key.begin),
                          dictionary.substr(valueBegin, valueEnd - valueBegin)});
        pos = valueEnd;
    }
}

// The results are views into array, so its text must outlive them. [1 0 R 5] gives two elements, 1
// 0 R and 5.
std::optional<std::vector<std::string_view>> elements(std::string_view array) {
    Token open = nextToken(array, 0);
    if (open.kind != Kind::open || array[open.begin] != '[') return std::nullopt;
    std::vector<std::string_view> result;
    std::size_t pos = open.end;
    for (;;) {
        const Token next = nextToken(array, pos);
        if (next.kind == Kind::close && array[next.begin] == ']') return result;
        // Measured from pos again, because next may be only the first token of a longer value.
        const std::size_t end = objectEnd(array, pos);
        if (end == npos) return std::nullopt;
        result.push_back(array.substr(next.begin, end - next.begin));
        pos = end;
    }
}

std::optional<int> reference(std::string_view value) {
    const Token first = nextToken(value, 0);
    if (first.kind != Kind::regular) return std::nullopt;
    const auto ref = referenceAt(value, first);
    // Only space may follow the R, so text that merely begins with a reference is not taken for
    // one.
    if (!ref || skipSpace(value, ref->first) != value.size()) return std::nullopt;
    return ref->second;
}

std::optional<std::string> replaceReferences(std::string_view text,
                                             const std::function<std::optional<std::string>(int)>& rewrite) {
    std::string out;
    out.reserve(text.size() + 16);
    // Text before copied is already in out, while pos is where scanning goes on. With 3 rewritten
    // to 9 0 R, [3 0 R 7] first appends the bracket and 9 0 R and moves both to 6; the last append
    // adds the remaining " 7]". Strings are single tokens, so (3 0 R) is left as it is.
    std::size_t copied = 0, pos = 0;
    for (;;) {
        const Token token = nextToken(text, pos);
        if (token.kind == Kind::end) break;
        if (token.kind == Kind::bad) return std::nullopt;
        if (token.kind == Kind::regular) {
            if (auto ref = referenceAt(text, token)) {
                std::optional<std::string> replacement = rewrite(ref->second);
                if (!replacement) return std::nullopt;
                out.append(text, copied, token.begin - copied);
                out += *replacement;
                copied = pos = ref->first;
                continue;
            }
        }
        pos = token.end;
    }
    out.append(text, copied, npos);
    return out;
}

}  // namespace pdfsyntax

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Reads unsigned digits and moves pos past them; on failure pos has moved past space only. The
// limit of 12 digits keeps the value within long long and lets open add two of them without
// overflow.
std::optional<long long> integerAt(std::string_view text, std::size_t& pos) {
    pos = pdfsyntax::skipSpace(text, pos);
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == pos || end - pos > 12) return std::nullopt;
    long long value = 0;
    std::from_chars(text.data() + pos, text.data() + end, value);
    pos = end;
    return value;
}

// Compares a prefix only, without checking what follows the keyword. pos must not lie beyond the
// end of text, or substr throws.
bool keywordAt(std::string_view text, std::size_t& pos, std::string_view keyword) {
    pos = pdfsyntax::skipSpace(text, pos);
    if (text.substr(pos, keyword.size()) != keyword) return false;
    pos += keyword.size();
    return true;
}

}  // namespace

std::optional<PdfFile> PdfFile::open(std::string_view bytes) {
    PdfFile file;
    file.bytes_ = bytes;
    if (bytes.substr(0, 5) != "%PDF-") return std::nullopt;
    std::size_t versionEnd = 5;
    while (versionEnd < bytes.size() && versionEnd < 12 && (bytes[versionEnd] == '.' || (bytes[versionEnd] >= '0' && bytes[versionEnd] <= '9')))
        ++versionEnd;
    file.version_ = bytes.substr(5, versionEnd - 5);

    // The last startxref counts, since an updated file has its newest one nearest the end.
    const std::size_t startxref = bytes.rfind("startxref");
    if (startxref == npos) return std::nullopt;
    std::size_t pos = startxref + 9;
    auto tableOffset = integerAt(bytes, pos);
    // Newer sections come first in the chain and win; a chain that loops
    // or runs long is not followed.
    for (int section = 0; tableOffset && section < 64; ++section) {
        pos = static_cast<std::size_t>(*tableOffset);
        // The offset comes from the file, so it is checked against the size before keywordAt uses
        // it. A cross-reference stream begins with an object number instead of xref and is refused
        // here.
        if (pos >= bytes.size() || !keywordAt(bytes, pos, "xref")) return std::nullopt;
        for (;;) {
            std::size_t before = pos;
            if (keywordAt(bytes, before, "trailer")) {
                pos = before;
                break;
            }
            // The two are read in this order, first number and then count: 5 2 describes objects 5
            // and 6.
            const auto first = integerAt(bytes, pos), count = integerAt(bytes, pos);
            if (!first || !count || *first + *count > 8388608) return std::nullopt;
            // While the chain is read, npos - 1 marks a number no section has described and npos
            // one that is free. The difference matters: an object freed by a newer section must
            // not come back from an older one.
            if (file.offsets_.size() < static_cast<std::size_t>(*first + *count))
                file.offsets_.resize(static_cast<std::size_t>(*first + *count), npos - 1);
            for (long long i = 0; i < *count; ++i) {
                const auto offset = integerAt(bytes, pos);
                const auto generation = integerAt(bytes, pos);
                pos = pdfsyntax::skipSpace(bytes, pos);
                if (!offset || !generation || pos >= bytes.size()) return std::nullopt;
                const char type = bytes[pos++];
                std::size_t& slot = file.offsets_[static_cast<std::size_t>(*first + i)];
                // Skips only the store; the entry has been read, so pos already stands at the next
                // one.
                if (slot != npos - 1) continue;  // a newer section has it
                if (type == 'n') slot = static_cast<std::size_t>(*offset);
                else if (type == 'f') slot = npos;
                else return std::nullopt;
            }
        }
        const std::size_t dictionaryBegin = pdfsyntax::skipSpace(bytes, pos);
        const std::size_t dictionaryEnd = pdfsyntax::objectEnd(bytes, dictionaryBegin);
        if (dictionaryEnd == npos) return std::nullopt;
        const std::string_view trailer = bytes.substr(dictionaryBegin, dictionaryEnd - dictionaryBegin);
        const auto trailerEntries = pdfsyntax::entries(trailer);
        if (!trailerEntries) return std::nullopt;
        // The first section read is the newest, so its trailer is the one kept.
        if (file.trailer_.empty()) file.trailer_ = trailer;
        // Cleared so that the loop ends here unless this trailer names an older table through
        // /Prev.
        tableOffset.reset();
        for (const auto& [key, value] : *trailerEntries) {
            // Objects kept in streams, or encrypted, are beyond this reader.
            if (key == "/XRefStm" || key == "/Encrypt") return std::nullopt;
            if (key == "/Prev") {
                std::size_t at = 0;
                tableOffset = integerAt(value, at);
                if (!tableOffset) return std::nullopt;
            }
        }
    }
    // An offset still waiting after 64 sections means the chain loops or is too long, and the file
    // is refused rather than half read.
    if (tableOffset) return std::nullopt;
    // From here on, numbers never described and numbers freed look the same, so object and listed
    // need to test for npos only.
    for (std::size_t& slot : file.offsets_)
        if (slot == npos - 1) slot = npos;
    return file;
}

std::optional<PdfFile::Object> PdfFile::object(int number) const {
    if (number < 0 || static_cast<std::size_t>(number) >= offsets_.size()) return std::nullopt;
    std::size_t pos = offsets_[static_cast<std::size_t>(number)];
    if (pos == npos || pos >= bytes_.size()) return std::nullopt;
    const auto listed = integerAt(bytes_, pos);
    // The tests run left to right and each moves pos on, through the number, the generation and
    // then obj. The number must match the one asked for, which catches a table entry that points
    // at another object; the generation is read but not compared.
    if (!listed || *listed != number || !integerAt(bytes_, pos) || !keywordAt(bytes_, pos, "obj")) return std::nullopt;
    const std::size_t valueBegin = pdfsyntax::skipSpace(bytes_, pos);
    const std::size_t valueEnd = pdfsyntax::objectEnd(bytes_, valueBegin);
    if (valueEnd == npos) return std::nullopt;
    Object object{bytes_.substr(valueBegin, valueEnd - valueBegin), std::nullopt};
    pos = valueEnd;
    if (!keywordAt(bytes_, pos, "stream")) return object;
    // The data starts after the end of line that follows the keyword.
    if (pos < bytes_.size() && bytes_[pos] == '\r') ++pos;
    if (pos < bytes_.size() && bytes_[pos] == '\n') ++pos;
    const std::size_t dataBegin = pos;
    std::optional<long long> length;
    if (auto stated = lookup(object.value, "/Length")) {
        std::size_t at = 0;
        length = integerAt(*stated, at);
    }
    if (length && dataBegin + static_cast<std::size_t>(*length) <= bytes_.size()) {
        std::size_t after = dataBegin + static_cast<std::size_t>(*length);
        // Skipping space here allows a line end before the keyword. For data abc, a line feed and
        // endstream, a length of 3 matches and gives abc; a length of 2 lands on c, and the search
        // below finds the same abc.
        if (keywordAt(bytes_, after, "endstream")) {
            object.stream = bytes_.substr(dataBegin, static_cast<std::size_t>(*length));
            return object;
        }
    }
    // A stated length that does not end at "endstream": the data runs to the
    // keyword, without the end of line before it.
    std::size_t end = bytes_.find("endstream", dataBegin);
    if (end == npos) return std::nullopt;
    // Line feed first, then carriage return, so that a CR LF pair goes as a whole. The comparisons
    // with dataBegin keep empty data from reaching back before its start.
    if (end > dataBegin && bytes_[end - 1] == '\n') --end;
    if (end > dataBegin && bytes_[end - 1] == '\r') --end;
    object.stream = bytes_.substr(dataBegin, end - dataBegin);
    return object;
}

// Says only that the table gives the number an offset; object may still fail to read what is
// there.
bool PdfFile::listed(int number) const {
    return number >= 0 && static_cast<std::size_t>(number) < offsets_.size() &&
           offsets_[static_cast<std::size_t>(number)] != npos;
}

// Follows one reference: a target that is itself a reference comes back as it stands. A value that
// is no reference is returned unchanged.
std::optional<std::string_view> PdfFile::resolve(std::string_view value) const {
    const auto number = pdfsyntax::reference(value);
    if (!number) return value;
    const auto target = object(*number);
    if (!target) return std::nullopt;
    return target->value;
}

// nullopt can mean a malformed dictionary, an absent key or a reference whose target cannot be
// read. Of duplicate keys the first wins.
std::optional<std::string_view> PdfFile::lookup(std::string_view dictionary, std::string_view key) const {
    const auto all = pdfsyntax::entries(dictionary);
    if (!all) return std::nullopt;
    for (const auto& entry : *all)
        if (entry.key == key) return resolve(entry.value);
    return std::nullopt;
}

}  // namespace corvelane::platform
