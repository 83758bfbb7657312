#include "platform/BoundedJSON.h"

#include <vector>

namespace corvelane {

namespace {

// Builds the document through the library's own tree builder, counting the
// open containers and keeping, for each, where the next value goes (the
// member name or the element index), so that the path of a refused
// container is known when it opens.
template <typename Json>
class BoundedBuilder {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    BoundedBuilder(Json& root, DeepContainers deep) : tree_(root, false), deep_(deep) {}

    bool null() { return skipping_ > 0 || scalar(tree_.null()); }
    bool boolean(bool value) { return skipping_ > 0 || scalar(tree_.boolean(value)); }
    bool number_integer(number_integer_t value) { return skipping_ > 0 || scalar(tree_.number_integer(value)); }
    bool number_unsigned(number_unsigned_t value) { return skipping_ > 0 || scalar(tree_.number_unsigned(value)); }
    bool number_float(number_float_t value, const string_t& text) {
        return skipping_ > 0 || scalar(tree_.number_float(value, text));
    }
    bool string(string_t& value) { return skipping_ > 0 || scalar(tree_.string(value)); }
    bool binary(binary_t& value) { return skipping_ > 0 || scalar(tree_.binary(value)); }

    bool start_object(std::size_t length) {
        if (!opening(false)) return false;
        return skipping_ > 0 || tree_.start_object(length);
    }
    bool start_array(std::size_t length) {
        if (!opening(true)) return false;
        return skipping_ > 0 || tree_.start_array(length);
    }

    bool key(string_t& name) {
        if (skipping_ > 0) return true;
        frames_.back().key = name;
        return tree_.key(name);
    }

    bool end_object() { return closing([&] { return tree_.end_object(); }); }
    bool end_array() { return closing([&] { return tree_.end_array(); }); }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        syntaxError_ = error.what();
        return false;
    }

    std::optional<std::string> takeDeepPath() { return std::move(deepPath_); }
    std::optional<std::string> takeSyntaxError() { return std::move(syntaxError_); }

private:
    struct Frame {
        bool array = false;
        std::size_t count = 0;  // elements done (arrays)
        std::string key;        // the member being read (objects)
    };

    // A value is done: in an array, the next one gets the next index.
    void advance() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
    }

    bool scalar(bool accepted) {
        advance();
        return accepted;
    }

    std::string pathOfNext() const {
        std::string path;
        for (const auto& frame : frames_) {
            if (frame.array) {
                path += "[" + std::to_string(frame.count) + "]";
            } else {
                if (!path.empty()) path += '.';
                path += frame.key;
            }
        }
        return path;
    }

    // True to go on. A container beyond the bound ends the read, or is read
    // as null with everything inside it passed over.
    bool opening(bool array) {
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        if (frames_.size() + 1 > kMaxJSONNesting) {
            if (!deepPath_) deepPath_ = pathOfNext();
            if (deep_ == DeepContainers::endRead) return false;
            skipping_ = 1;
            return tree_.null();
        }
        frames_.push_back({array, 0, {}});
        return true;
    }

    template <typename Close>
    bool closing(Close close) {
        if (skipping_ > 0) {
            if (--skipping_ == 0) advance();  // the null that stands for it is done
            return true;
        }
        frames_.pop_back();
        const bool accepted = close();
        advance();
        return accepted;
    }

    nlohmann::detail::json_sax_dom_parser<Json> tree_;
    DeepContainers deep_;
    std::vector<Frame> frames_;
    std::size_t skipping_ = 0;
    std::optional<std::string> deepPath_;
    std::optional<std::string> syntaxError_;
};

template <typename Json>
BoundedJSONRead<Json> readBounded(std::string_view text, DeepContainers deep) {
    BoundedJSONRead<Json> read;
    BoundedBuilder<Json> builder(read.value, deep);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                        true, false);
    read.deepPath = builder.takeDeepPath();
    read.syntaxError = builder.takeSyntaxError();
    if (!parsed || read.syntaxError || (read.deepPath && deep == DeepContainers::endRead)) {
        read.value = Json(Json::value_t::discarded);
    }
    return read;
}

}  // namespace

BoundedJSONRead<nlohmann::json> readBoundedJSON(std::string_view text, DeepContainers deep) {
    return readBounded<nlohmann::json>(text, deep);
}

BoundedJSONRead<nlohmann::ordered_json> readBoundedOrderedJSON(std::string_view text, DeepContainers deep) {
    return readBounded<nlohmann::ordered_json>(text, deep);
}

}  // namespace corvelane
