/*
 * Decodes a reply with two cooperating classes: Walker checks the JSON grammar and turns the text
 * into events, and Reader places an event by the frame and key it arrives in. An event method that
 * returns false ends the walk, and the false travels up through the recursion to walk().
 * Half-filled records are then dropped with the Reader, and readNoteBodyEnvelope decodes the same
 * text again from its start. A refusal here costs a second decoding but gives no wrong answer,
 * while a wrong acceptance would, so doubtful input is refused.
 */
#include "core/engine/NoteBodyEnvelopeReader.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Utf8.h"
#include "core/engine/EngineEnvelope.h"

namespace corvelane::engine {

namespace {

using Sax = nlohmann::json_sax<nlohmann::json>;

// Kinds of open containers. The frames events and taskLines are the arrays, event and taskLine
// their elements; texts and integers are arrays of plain values that go to texts_ or integers_.
// One skip frame covers an ignored value with all its nesting.
enum class Frame : std::uint8_t { envelope, body, events, event, taskLines, taskLine, errorObject, texts, integers, skip };

// Field keys of the objects met on the way; `other` values are skipped.
enum class Key : std::uint8_t {
    // The value none means that no key applies, as at the root or directly inside an array. The
    // enumerators double as bit positions in a 32-bit mask, so there can be at most 32 of them.
    none, other,
    ok, data, error, code, message,
    events, taskLines, inlineTags,
    title, startAt, dueAt, allDay, explicitDate, layer, recurrence, reminderOffsetMinutes, tags, line, lines, indent,
    done, scheduledAt, parentTitle, text,
};

// A name can be known in one object and ignored in another: layer is a key of an event but gives
// other in a task line, so its value there is skipped instead of refused. Names match exactly,
// case included.
Key keyOf(Frame frame, const std::string& name) {
    switch (frame) {
        case Frame::envelope:
            if (name == "ok") return Key::ok;
            if (name == "data") return Key::data;
            if (name == "error") return Key::error;
            return Key::other;
        case Frame::errorObject:
            if (name == "code") return Key::code;
            if (name == "message") return Key::message;
            return Key::other;
        case Frame::body:
            if (name == "events") return Key::events;
            if (name == "taskLines") return Key::taskLines;
            if (name == "inlineTags") return Key::inlineTags;
            return Key::other;
        case Frame::event: {
            static const std::pair<std::string_view, Key> fields[] = {
                {"title", Key::title}, {"startAt", Key::startAt}, {"dueAt", Key::dueAt}, {"allDay", Key::allDay},
                {"explicitDate", Key::explicitDate}, {"layer", Key::layer}, {"recurrence", Key::recurrence},
                {"reminderOffsetMinutes", Key::reminderOffsetMinutes}, {"tags", Key::tags}, {"line", Key::line},
                {"lines", Key::lines}, {"indent", Key::indent},
            };
            for (const auto& [field, key] : fields) {
                if (name == field) return key;
            }
            return Key::other;
        }
        case Frame::taskLine: {
            static const std::pair<std::string_view, Key> fields[] = {
                {"title", Key::title}, {"done", Key::done}, {"tags", Key::tags}, {"scheduledAt", Key::scheduledAt},
                {"dueAt", Key::dueAt}, {"parentTitle", Key::parentTitle}, {"text", Key::text}, {"line", Key::line},
                {"lines", Key::lines}, {"indent", Key::indent},
            };
            for (const auto& [field, key] : fields) {
                if (name == field) return key;
            }
            return Key::other;
        }
        // What is left here are arrays, which have no keys, and skip, for which key() returns
        // before it asks.
        default:
            return Key::other;
    }
}

// Required fields, one bit each, that an object must have seen.
constexpr std::uint32_t bit(Key key) { return 1u << static_cast<unsigned>(key); }
// end_object() tests these sets against the bits set by mark(). They have to agree with what
// fromJSON requires of the same record, or the direct walk would accept a reply that the generic
// decoding refuses. Key::title is enumerator 10, so its bit is 1024; an event with only title and
// allDay lacks the startAt bit and fails.
constexpr std::uint32_t kEventRequired = bit(Key::title) | bit(Key::startAt) | bit(Key::allDay);
constexpr std::uint32_t kTaskLineRequired = bit(Key::title) | bit(Key::done) | bit(Key::tags) | bit(Key::scheduledAt) |
                                            bit(Key::text) | bit(Key::line) | bit(Key::lines) | bit(Key::indent);
constexpr std::uint32_t kBodyRequired = bit(Key::events) | bit(Key::taskLines) | bit(Key::inlineTags);

// The state is a stack of open containers plus the record being filled, which is the last element
// of its list in body. Handlers return true to go on, and many use the comma operator to store a
// value and return true in one expression. The body may be used only after a walk that succeeded.
class Reader final : public Sax {
public:
    EngineNoteBody body;
    bool sawOk = false;
    bool sawData = false;  // a non-null data object was read completely

    bool null() override {
        switch (slot()) {
            case Key::other: return true;
            case Key::error: return topIs(Frame::envelope);
            // A null optional field is an absent one (a later key may set it again).
            case Key::dueAt: return topIs(Frame::event) || topIs(Frame::taskLine) ? (clearDueAt(), true) : false;
            case Key::explicitDate: return topIs(Frame::event) && (event().explicitDate.reset(), true);
            case Key::layer: return topIs(Frame::event) && (event().layer.reset(), true);
            case Key::recurrence: return topIs(Frame::event) && (event().recurrence.reset(), true);
            case Key::reminderOffsetMinutes: return topIs(Frame::event) && (event().reminderOffsetMinutes.reset(), true);
            // Only an event may have null for tags, line, lines and indent. A task line requires
            // them, so there the frame test fails and the walk ends.
            case Key::tags: return topIs(Frame::event) && (event().tags.reset(), true);
            // The reset matters for repeated keys: after a line of 3 followed by a line of null,
            // the later null counts and the 3 has to go.
            case Key::line: return topIs(Frame::event) && (event().line.reset(), true);
            case Key::lines: return topIs(Frame::event) && (event().lines.reset(), true);
            case Key::indent: return topIs(Frame::event) && (event().indent.reset(), true);
            case Key::parentTitle: return topIs(Frame::taskLine) && (taskLine().parentTitle.reset(), true);
            default: return false;  // a null data, error or required field: leave it to the generic path
        }
    }

    bool boolean(bool value) override {
        // An ignored value is let through before the frame is looked at, so a boolean inside a
        // skipped value passes at any depth.
        const Key key = slot();
        if (key == Key::other) return true;
        if (topIs(Frame::envelope) && key == Key::ok) return sawOk = true;
        // Required fields call mark(), optional ones such as explicitDate do not. A required field
        // stored without it would make end_object() refuse the record.
        if (topIs(Frame::event) && key == Key::allDay) return mark(key), event().allDay = value, true;
        if (topIs(Frame::event) && key == Key::explicitDate) return event().explicitDate = value, true;
        if (topIs(Frame::taskLine) && key == Key::done) return mark(key), taskLine().done = value, true;
        return false;
    }

    bool number_integer(number_integer_t value) override { return integer(value); }

    bool number_unsigned(number_unsigned_t value) override {
        // The records hold signed 64-bit integers. A value from 9223372036854775808 up does not
        // fit, so it passes only where it is ignored and otherwise ends the walk instead of
        // wrapping to a negative number.
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) return slot() == Key::other;
        return integer(static_cast<std::int64_t>(value));
    }

    // A number with a fraction or an exponent passes only under an ignored key. A line written as
    // 5.0 is left to the generic decoding.
    bool number_float(number_float_t, const string_t&) override { return slot() == Key::other; }

    bool string(string_t& value) override {
        // List elements have no key, so this frame is tested before slot() is asked, which would
        // give none. The text can be moved out because Walker clears its scratch string before
        // reading into it again.
        if (topIs(Frame::texts)) return texts_->push_back(std::move(value)), true;
        const Key key = slot();
        if (key == Key::other) return true;
        if (topIs(Frame::errorObject)) {
            // Only the presence of the two texts is noted, for the check in end_object(); their
            // contents do not reach the body.
            if (key == Key::code) return errorCode_ = true, true;
            if (key == Key::message) return errorMessage_ = true, true;
            return false;
        }
        if (topIs(Frame::event)) {
            NoteEventDraft& e = event();
            switch (key) {
                case Key::title: mark(key); e.title = std::move(value); return true;
                case Key::startAt: mark(key); e.startAt = std::move(value); return true;
                case Key::dueAt: e.dueAt = std::move(value); return true;
                case Key::layer: e.layer = std::move(value); return true;
                case Key::recurrence: e.recurrence = std::move(value); return true;
                case Key::indent: e.indent = std::move(value); return true;
                default: return false;
            }
        }
        if (topIs(Frame::taskLine)) {
            NoteTaskLineDraft& t = taskLine();
            switch (key) {
                case Key::title: mark(key); t.title = std::move(value); return true;
                case Key::scheduledAt: mark(key); t.scheduledAt = std::move(value); return true;
                case Key::dueAt: t.dueAt = std::move(value); return true;
                case Key::parentTitle: t.parentTitle = std::move(value); return true;
                case Key::text: mark(key); t.text = std::move(value); return true;
                case Key::indent: mark(key); t.indent = std::move(value); return true;
                default: return false;
            }
        }
        return false;
    }

    bool binary(binary_t&) override { return false; }

    // The order of the tests matters. The root object meets an empty stack, a skipped value only
    // counts its nesting, and array elements have no key, so these cases come before slot(). A new
    // record is appended before its frame is pushed, because event() and taskLine() return the
    // last element.
    bool start_object(std::size_t) override {
        if (stack_.empty()) return push(Frame::envelope);
        if (topIs(Frame::skip)) return ++skipDepth_, true;
        if (topIs(Frame::events)) return body.events.emplace_back(), push(Frame::event);
        if (topIs(Frame::taskLines)) return body.taskLines.emplace_back(), push(Frame::taskLine);
        const Key key = slot();
        if (key == Key::other) return skipValue();
        // A second data object after a complete one is refused, so fields of two objects cannot
        // mix in one body.
        if (topIs(Frame::envelope) && key == Key::data && !sawData) return push(Frame::body);
        // The flags are cleared so that a repeated error object is judged by its own keys.
        if (topIs(Frame::envelope) && key == Key::error) return errorCode_ = errorMessage_ = false, push(Frame::errorObject);
        return false;
    }

    bool end_object() override {
        const Frame frame = stack_.back();
        if (frame == Frame::skip) return endSkip();
        // The bits are read before pop() removes them. Afterwards seen_.back() belongs to the
        // enclosing container, and after the envelope there is none.
        const std::uint32_t seen = seen_.back();
        pop();
        switch (frame) {
            case Frame::event: return (seen & kEventRequired) == kEventRequired;
            case Frame::taskLine: return (seen & kTaskLineRequired) == kTaskLineRequired;
            case Frame::body:
                if ((seen & kBodyRequired) != kBodyRequired) return false;
                return sawData = true;
            // An error object is fine beside data only when the generic path
            // would read it: both texts present.
            case Frame::errorObject: return errorCode_ && errorMessage_;
            // The check waits for the closing brace because ok and data may come in either order.
            case Frame::envelope: return sawOk && sawData;
            default: return false;
        }
    }

    bool start_array(std::size_t) override {
        if (stack_.empty()) return false;
        if (topIs(Frame::skip)) return ++skipDepth_, true;
        const Key key = slot();
        if (key == Key::other) return skipValue();
        if (topIs(Frame::body)) {
            // The bit has to be set before push(), which makes seen_.back() the entry of the new
            // array; set later, it would be lost when that array closes.
            mark(key);
            // Clearing lets a repeated key replace the earlier list, since the last of several
            // equal keys wins in the library's tree as well.
            if (key == Key::events) return body.events.clear(), push(Frame::events);
            if (key == Key::taskLines) return body.taskLines.clear(), push(Frame::taskLines);
            if (key == Key::inlineTags) return body.inlineTags.clear(), texts_ = &body.inlineTags, push(Frame::texts);
            return false;
        }
        if (topIs(Frame::event) && key == Key::tags) {
            event().tags.emplace();
            // The pointer leads into the last element of body.events. It stays valid while the
            // array is open, because another event can be appended only after this one has closed.
            return texts_ = &*event().tags, push(Frame::texts);
        }
        if (topIs(Frame::event) && key == Key::lines) {
            event().lines.emplace();
            return integers_ = &*event().lines, push(Frame::integers);
        }
        if (topIs(Frame::taskLine) && key == Key::tags) {
            mark(key);
            taskLine().tags.clear();
            return texts_ = &taskLine().tags, push(Frame::texts);
        }
        if (topIs(Frame::taskLine) && key == Key::lines) {
            mark(key);
            taskLine().lines.clear();
            return integers_ = &taskLine().lines, push(Frame::integers);
        }
        return false;
    }

    bool end_array() override {
        if (topIs(Frame::skip)) return endSkip();
        pop();
        return true;
    }

    bool key(string_t& name) override {
        if (topIs(Frame::skip)) return true;
        // The key stays in force until the next one in the same object. A nested value gets an
        // entry of its own, so it does not disturb this one.
        keys_.back() = keyOf(stack_.back(), name);
        return true;
    }

    // Walker reports bad grammar by returning false and does not call this; the interface demands
    // it.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool topIs(Frame frame) const { return !stack_.empty() && stack_.back() == frame; }
    // The key whose value comes next; everything inside a skipped value is `other`.
    Key slot() const {
        if (stack_.empty()) return Key::none;
        return stack_.back() == Frame::skip ? Key::other : keys_.back();
    }
    void mark(Key key) { seen_.back() |= bit(key); }

    // The three vectors grow and shrink together, so their last entries describe the same
    // container.
    bool push(Frame frame) {
        stack_.push_back(frame);
        keys_.push_back(Key::none);
        seen_.push_back(0);
        return true;
    }
    void pop() {
        stack_.pop_back();
        keys_.pop_back();
        seen_.pop_back();
    }
    // One frame stands for the whole ignored value, and skipDepth_ counts its open containers. For
    // an unknown key with the value [{}] the count runs 1, 2, 1, 0, and the frame is popped at 0.
    // A single counter serves objects and arrays alike because Walker matches the brackets itself.
    bool skipValue() {
        skipDepth_ = 1;
        return push(Frame::skip);
    }
    bool endSkip() {
        if (--skipDepth_ == 0) pop();
        return true;
    }

    // Both integer events end here. List elements are handled first because they have no key, and
    // a number given for a text or boolean field falls through to false.
    bool integer(std::int64_t value) {
        if (topIs(Frame::integers)) return integers_->push_back(value), true;
        const Key key = slot();
        if (key == Key::other) return true;
        if (topIs(Frame::event) && key == Key::reminderOffsetMinutes) return event().reminderOffsetMinutes = value, true;
        if (topIs(Frame::event) && key == Key::line) return event().line = value, true;
        if (topIs(Frame::taskLine) && key == Key::line) return mark(key), taskLine().line = value, true;
        return false;
    }

    void clearDueAt() {
        if (topIs(Frame::event)) event().dueAt.reset();
        else taskLine().dueAt.reset();
    }

    // Call these only in the matching frame: start_object() has appended an element by then, while
    // back() on an empty vector is undefined.
    NoteEventDraft& event() { return body.events.back(); }
    NoteTaskLineDraft& taskLine() { return body.taskLines.back(); }

    std::vector<Frame> stack_;
    std::vector<Key> keys_;
    std::vector<std::uint32_t> seen_;
    // Target of the open array of texts, as integers_ is for integers. One pointer each is enough,
    // since a container inside such an array is refused.
    std::vector<std::string>* texts_ = nullptr;
    std::vector<std::int64_t>* integers_ = nullptr;
    int skipDepth_ = 0;
    bool errorCode_ = false;
    bool errorMessage_ = false;
};

// Walks a JSON text and calls the reader's events in document order, as
// the library's event parser does, but with string runs copied whole rather
// than byte by byte. It accepts strictly less than that parser: every text
// it is unsure of (a byte order mark, nesting deeper than any reply has, a
// number outside 64 bits) stops the walk, and the generic decoding, which
// then reads the text, gives the answer. What it accepts, it reads as the
// library would: the same strings, the same integer kinds.
class Walker {
public:
    // Keeps pointers into the text and a reference to the reader, so both have to outlive the
    // walker.
    Walker(std::string_view text, Reader& reader) : at_(text.data()), end_(text.data() + text.size()), reader_(reader) {}

    bool walk() {
        if (at_ != end_ && static_cast<unsigned char>(*at_) == 0xEF) return false;
        if (!value(0)) return false;
        skipSpace();
        // Anything but white space after the value makes the walk fail, even though the reader has
        // filled the body by then.
        return at_ == end_;
    }

private:
    // Bounds the recursion of value(), object() and array(), and with it the use of the call
    // stack. The root container has depth 1, so 64 nested containers pass and a 65th ends the
    // walk.
    static constexpr int kMaxDepth = 64;

    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool value(int depth) {
        skipSpace();
        if (at_ == end_) return false;
        switch (*at_) {
            case '{': return object(depth + 1);
            case '[': return array(depth + 1);
            // Values and keys share one scratch string. That works because key() turns a name into
            // a Key before the value is read over it.
            case '"': return text(scratch_) && reader_.string(scratch_);
            case 't': return literal("true") && reader_.boolean(true);
            case 'f': return literal("false") && reader_.boolean(false);
            case 'n': return literal("null") && reader_.null();
            // Any other character, a stray closing bracket included, fails in number() for want of
            // a digit. This is also how [1,] is refused.
            default: return number();
        }
    }

    bool object(int depth) {
        if (depth > kMaxDepth) return false;
        ++at_;
        // The largest size_t is the library's sign for an element count that is not known in
        // advance; Reader ignores it.
        if (!reader_.start_object(static_cast<std::size_t>(-1))) return false;
        skipSpace();
        if (at_ != end_ && *at_ == '}') return ++at_, reader_.end_object();
        while (true) {
            skipSpace();
            // A name is demanded after a comma too, so a comma before the closing brace fails.
            if (at_ == end_ || *at_ != '"' || !text(scratch_) || !reader_.key(scratch_)) return false;
            skipSpace();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            if (!value(depth)) return false;
            skipSpace();
            if (at_ == end_) return false;
            if (*at_ == '}') return ++at_, reader_.end_object();
            if (*at_ != ',') return false;
            ++at_;
        }
    }

    bool array(int depth) {
        if (depth > kMaxDepth) return false;
        ++at_;
        if (!reader_.start_array(static_cast<std::size_t>(-1))) return false;
        skipSpace();
        if (at_ != end_ && *at_ == ']') return ++at_, reader_.end_array();
        while (true) {
            if (!value(depth)) return false;
            skipSpace();
            if (at_ == end_) return false;
            if (*at_ == ']') return ++at_, reader_.end_array();
            if (*at_ != ',') return false;
            ++at_;
        }
    }

    // Four hex digits after "\u".
    bool hex4(char32_t& unit) {
        if (end_ - at_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *at_++;
            // Earlier digits move up four bits for the next one: 20ac gives 0x2, 0x20, 0x20a and
            // 0x20ac.
            unit <<= 4;
            if (c >= '0' && c <= '9') unit |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') unit |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') unit |= static_cast<char32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // The length of the well-formed multi-byte sequence at `at`, or 0. The
    // common three-byte case is checked here; the others as the program
    // reads UTF-8 everywhere.
    static std::size_t wellFormedLength(const char* at, const char* end) {
        const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(at[i]); };
        const unsigned char lead = byte(0);
        // E0 and ED are left out because not every continuation byte may follow them: E0 could
        // begin an overlong form and ED a surrogate. The bytes E2 82 AC pass both mask tests and
        // give 3 without decoding. The length test has to hold before the second and third bytes
        // are read.
        const bool plainThreeBytes = lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - at >= 3;
        if (plainThreeBytes && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80) return 3;
        const UTF8Scalar scalar = scalarAt(std::string_view(at, static_cast<std::size_t>(end - at)), 0);
        return scalar.wellFormed ? scalar.length : 0;
    }

    // A string at the opening quote, unescaped into `out`. Raw bytes must be
    // well-formed UTF-8 and no control character; an escaped surrogate must
    // be half of a pair.
    bool text(std::string& out) {
        out.clear();
        ++at_;
        while (true) {
            // A run of plain characters, multi-byte ones included, goes in whole.
            const char* run = at_;
            while (at_ != end_) {
                const auto c = static_cast<unsigned char>(*at_);
                if (c < 0x80) {
                    if (c == '"' || c == '\\' || c < 0x20) break;
                    ++at_;
                    continue;
                }
                const std::size_t length = wellFormedLength(at_, end_);
                if (length == 0) return false;
                at_ += length;
            }
            // The run has stopped at a quote, a backslash, a control character or the end of the
            // text. It is appended before that is handled, so the bytes in front of an escape keep
            // their place.
            out.append(run, at_);
            if (at_ == end_) return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') return ++at_, true;
            if (c < 0x20) return false;
            if (++at_ == end_) return false;
            switch (*at_++) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    char32_t unit = 0;
                    if (!hex4(unit)) return false;
                    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        char32_t low = 0;
                        if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
                        at_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUTF8(out, unit);
                    break;
                }
                default: return false;
            }
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // A number by the JSON grammar; a whole one within 64 bits reaches the
    // reader as the library's integer kinds (unsigned unless negative), any
    // other as a float whose value the reader never uses.
    bool number() {
        const char* start = at_;
        const bool negative = *at_ == '-';
        if (negative) ++at_;
        if (at_ == end_ || !isDigit(*at_)) return false;
        // JSON allows no digit after a leading zero. In 01 the number ends after the 0, and the
        // caller then refuses the 1 because it is neither a comma nor a closing bracket.
        if (*at_ == '0') {
            ++at_;
        } else {
            while (at_ != end_ && isDigit(*at_)) ++at_;
        }
        const char* wholeEnd = at_;
        bool whole = true;
        if (at_ != end_ && *at_ == '.') {
            whole = false;
            ++at_;
            if (at_ == end_ || !isDigit(*at_)) return false;
            while (at_ != end_ && isDigit(*at_)) ++at_;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            whole = false;
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !isDigit(*at_)) return false;
            while (at_ != end_ && isDigit(*at_)) ++at_;
        }
        if (!whole) {
            std::string token(start, at_);
            return reader_.number_float(0.0, token);
        }
        std::uint64_t magnitude = 0;
        for (const char* digit = negative ? start + 1 : start; digit != wholeEnd; ++digit) {
            const auto d = static_cast<std::uint64_t>(*digit - '0');
            // Tests for overflow before multiplying. With magnitude 1844674407370955161 the digit
            // 5 still passes and gives the largest 64-bit value; for the digit 6 the limit drops
            // to 1844674407370955160 and the walk ends.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
            magnitude = magnitude * 10 + d;
        }
        if (!negative) return reader_.number_unsigned(magnitude);
        constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
        if (magnitude > kMostNegative) return false;
        // A magnitude of 2 to the 63rd has no positive int64_t, so it is mapped to the minimum
        // directly instead of being cast and negated.
        const std::int64_t signedValue =
            magnitude == kMostNegative ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
        return reader_.number_integer(signedValue);
    }

    const char* at_;
    const char* end_;
    Reader& reader_;
    std::string scratch_;
};

}  // namespace

std::optional<EngineNoteBody> readWellFormedNoteBody(std::string_view replyText) {
    Reader reader;
    if (!Walker(replyText, reader).walk()) return std::nullopt;
    // The move is written out because a member of a local object is not moved implicitly on
    // return, and a large body would be copied.
    return std::move(reader.body);
}

EngineNoteBody readNoteBodyEnvelope(std::string_view replyText) {
    if (auto body = readWellFormedNoteBody(replyText)) return std::move(*body);
    // Reached when the direct walk gave nothing. The walk does not say why it stopped, so the
    // error for a bad reply has to come from this second decoding.
    return decodeData(decodeEnvelope(replyText), [](const nlohmann::json& value, const std::string& path) {
        return EngineNoteBody::fromJSON(value, path);
    });
}

}  // namespace corvelane::engine
