#include "platform/scene/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/core/FloatChars.h"
#include "platform/core/MessageText.h"
#include "platform/storage/DataFolder.h"

namespace tw {

using nlohmann::json;

namespace {

struct Overflow {
    size_t number;  // index of the number among all numbers of the text, in reading order
    bool negative;
};

// True when the JSON number `token` is too large in magnitude for a double. from_chars, not
// strtod, so the player's locale (a decimal comma) cannot change the answer; it reports
// numbers too small the same way, told apart here by where the first significant digit sits.
bool Overflows(std::string_view token) {
    double value = 0;
    const auto r = FloatFromChars(token.data(), token.data() + token.size(), value);
    if (r.ec != std::errc::result_out_of_range)
        return false;
    size_t i = token[0] == '-' ? 1 : 0;
    int64_t leadingPower = 0;  // power of ten of the first significant digit
    bool seenDigit = false;
    int64_t integerDigits = 0, fractionZeros = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        if (seenDigit || token[i] != '0') {
            seenDigit = true;
            ++integerDigits;
        }
    if (i < token.size() && token[i] == '.')
        for (++i; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
            if (!seenDigit) {
                if (token[i] != '0')
                    seenDigit = true;
                else
                    ++fractionZeros;
            }
    leadingPower = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);
    int64_t exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        const bool negative = i < token.size() && token[i] == '-';
        if (i < token.size() && (token[i] == '-' || token[i] == '+'))
            ++i;
        for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
            exponent = std::min<int64_t>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
        if (negative)
            exponent = -exponent;
    }
    return leadingPower + exponent > 0;
}

// The parser stops at a number a double cannot hold before any handler sees it. Such numbers
// are found here, outside strings, and written as 0 in a copy of the text; the handler then
// stores an infinite number in their place, so the field that reads one can say where it is.
std::vector<Overflow> FindOverflows(std::string_view text, std::string& patched) {
    std::vector<Overflow> found;
    size_t numberIndex = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        size_t end = i;
        while (end < text.size() &&
               ((text[end] >= '0' && text[end] <= '9') || text[end] == '-' || text[end] == '+' ||
                text[end] == '.' || text[end] == 'e' || text[end] == 'E'))
            ++end;
        if (Overflows(text.substr(i, end - i))) {
            if (patched.empty())
                patched.assign(text);
            // Same length, so later offsets (and the parser's line and column) stay put.
            for (size_t k = i; k < end; ++k)
                patched[k] = k == i ? '0' : ' ';
            found.push_back({numberIndex, c == '-'});
        }
        ++numberIndex;
        i = end - 1;
    }
    return found;
}

class BoundedDomBuilder {
public:
    BoundedDomBuilder(json& root, const JsonLimits& limits, std::vector<Overflow> overflows)
        : root_(root), limits_(limits), overflows_(std::move(overflows)) {}

    bool null() { return Value(nullptr); }
    bool boolean(bool v) { return Value(v); }
    bool number_integer(json::number_integer_t v) { return Number(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Number(v); }
    bool number_float(json::number_float_t v, const std::string&) { return Number(v); }
    bool string(std::string& s) {
        if (s.size() > limits_.maxStringBytes)
            return Fail("a string of " + std::to_string(s.size()) + " bytes, more than the " +
                        std::to_string(limits_.maxStringBytes) + " allowed");
        return Value(std::move(s));
    }
    bool binary(json::binary_t&) { return Fail("binary values are not JSON text"); }

    bool start_object(size_t) { return Open(json::object()); }
    bool start_array(size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(std::string& k) {
        Frame& f = frames_.back();
        f.hasKey = false;
        if (k.size() > limits_.maxKeyBytes)
            return Fail("a key of " + std::to_string(k.size()) + " bytes, more than the " +
                        std::to_string(limits_.maxKeyBytes) + " allowed");
        if (f.value->contains(k)) {
            f.key = k;
            f.hasKey = true;
            return Fail("a second " + QuoteText(k) + " in the same object");
        }
        f.key = k;
        f.hasKey = true;
        return true;
    }

    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& e) {
        failed_ = true;
        position_ = position;
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error
        // while parsing value - invalid literal; last read: '...'": the part worth showing is
        // between the position and the echo of the input, which may be long or not UTF-8.
        if (const size_t col = what.find("column "); col != std::string::npos)
            if (const size_t colon = what.find(": ", col); colon != std::string::npos)
                what.erase(0, colon + 2);
        if (const size_t echo = what.find("; last read"); echo != std::string::npos)
            what.erase(echo);
        constexpr std::string_view kValuePrefix = "syntax error while parsing value - ";
        if (what.rfind(kValuePrefix, 0) == 0)
            what.erase(0, kValuePrefix.size());
        if (what.find("ill-formed UTF-8") != std::string::npos)
            what = "text that is not UTF-8";
        message_ = "not valid JSON: " + what;
        return false;
    }

    bool failed() const { return failed_; }
    size_t position() const { return position_; }
    const std::string& message() const { return message_; }

    // Where the parser is, as "objects[0].children[2].name"; long paths keep both ends.
    std::string Path() const {
        std::vector<std::string> parts;
        for (size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            // An open array's element being read is its last one; the innermost array's
            // next element is about to be added.
            const bool innermost = i + 1 == frames_.size();
            if (f.value->is_array())
                parts.push_back("[" + std::to_string(f.value->size() - (innermost ? 0 : 1)) + "]");
            else if (f.hasKey)
                parts.push_back(parts.empty() ? f.key : "." + f.key);
        }
        std::string path;
        constexpr size_t kEnds = 4;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts.size() > 2 * kEnds && i == kEnds) {
                path += "...";
                i = parts.size() - kEnds - 1;
                continue;
            }
            const bool afterElision = parts.size() > 2 * kEnds && i == parts.size() - kEnds;
            path += afterElision && parts[i][0] == '.' ? parts[i].substr(1) : parts[i];
        }
        return path;
    }

private:
    struct Frame {
        json* value;
        std::string key;
        bool hasKey = false;
    };

    bool Fail(std::string what) {
        failed_ = true;
        message_ = std::move(what);
        return false;
    }

    template <typename T>
    bool Number(T v) {
        const size_t index = numbers_++;
        if (nextOverflow_ < overflows_.size() && overflows_[nextOverflow_].number == index) {
            const bool negative = overflows_[nextOverflow_++].negative;
            const double inf = std::numeric_limits<double>::infinity();
            return Value(negative ? -inf : inf);
        }
        return Value(v);
    }

    // Places a value where the parser is; returns it for containers that stay open.
    // A container keeps its key (for messages) until it closes.
    template <typename V>
    json* Place(V&& v, bool container) {
        ++values_;
        if (frames_.empty()) {
            root_ = json(std::forward<V>(v));
            return &root_;
        }
        Frame& f = frames_.back();
        if (f.value->is_array()) {
            f.value->push_back(json(std::forward<V>(v)));
            return &f.value->back();
        }
        json* placed = &(*f.value)[f.key];
        *placed = json(std::forward<V>(v));
        if (!container)
            f.hasKey = false;
        return placed;
    }

    bool TooMany() {
        return Fail("more than " + std::to_string(limits_.maxValues) + " values in the file");
    }

    template <typename V>
    bool Value(V&& v) {
        if (values_ >= limits_.maxValues)
            return TooMany();
        Place(std::forward<V>(v), false);
        return true;
    }

    bool Open(json container) {
        if (static_cast<int>(frames_.size()) >= limits_.maxDepth)
            return Fail("nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
        if (values_ >= limits_.maxValues)
            return TooMany();
        json* placed = Place(std::move(container), true);
        frames_.push_back({placed, {}, false});
        return true;
    }

    bool Close() {
        frames_.pop_back();
        if (!frames_.empty())
            frames_.back().hasKey = false;
        return true;
    }

    json& root_;
    const JsonLimits& limits_;
    std::vector<Overflow> overflows_;
    size_t nextOverflow_ = 0;
    size_t numbers_ = 0;
    size_t values_ = 0;
    std::vector<Frame> frames_;
    bool failed_ = false;
    size_t position_ = std::string::npos;
    std::string message_;
};

// `position` counts the bytes the parser read, the offending one included; lines and columns
// count from 1, as editors show them.
std::string LineAndColumn(std::string_view text, size_t position) {
    const size_t at = std::min(position > 0 ? position - 1 : 0, text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

}  // namespace

Result<json> ParseJson(std::string_view text, std::string_view file, const JsonLimits& limits) {
    std::string patched;
    std::vector<Overflow> overflows = FindOverflows(text, patched);
    const std::string_view input = patched.empty() ? text : std::string_view(patched);
    json root;
    BoundedDomBuilder builder(root, limits, std::move(overflows));
    bool ok = false;
    try {
        ok = json::sax_parse(input.begin(), input.end(), &builder) && !builder.failed();
    } catch (const std::exception& e) {
        // The handler reports every parse problem itself; this is the guard for anything
        // the library may still throw (running out of memory).
        return Error{OneLine(std::string(file) + ": cannot be read (" + e.what() + ")")};
    }
    if (ok)
        return root;
    std::string where;
    if (builder.position() != std::string::npos)
        where = LineAndColumn(input, builder.position());
    const std::string path = builder.Path();
    if (!path.empty())
        where += where.empty() ? path : " (at " + path + ")";
    std::string msg(file);
    msg += ": ";
    if (!where.empty())
        msg += where + ": ";
    msg += builder.message().empty() ? "not valid JSON" : builder.message();
    return Error{OneLine(msg)};
}

Result<json> ReadJsonFile(const std::filesystem::path& path, size_t maxBytes,
                          const JsonLimits& limits) {
    auto bytes = ReadWholeFile(path, maxBytes);
    if (!bytes)
        return Error{OneLine(bytes.error())};
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return ParseJson(text, path.string(), limits);
}

std::string DescribeValue(const json& j) {
    switch (j.type()) {
        case json::value_t::string:
            return QuoteText(j.get_ref<const std::string&>());
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        case json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case json::value_t::null:
            return "null";
        case json::value_t::number_integer:
            return std::to_string(j.get<int64_t>());
        case json::value_t::number_unsigned:
            return std::to_string(j.get<uint64_t>());
        case json::value_t::number_float: {
            const double d = j.get<double>();
            if (std::isinf(d))
                return d < 0 ? "a number below the range" : "a number beyond the range";
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", d);
            return buf;
        }
        default:
            return "a value";
    }
}

}  // namespace tw
