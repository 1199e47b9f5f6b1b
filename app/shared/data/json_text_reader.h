#pragma once

// A pull reader over JSON text, for the few large answers that are read
// straight into their records instead of through a value tree.
//
// It takes only what it is sure the JSON library takes the same way: every
// step that meets anything else (a syntax error, invalid UTF-8, an integer
// too long for a signed 64-bit value, a number out of range, a leading byte
// order mark, nesting deeper than kMaxDepth) marks the reader failed and
// answers a neutral value. A failed reading is not an error of the text: the
// caller reads the text the general way, which alone decides what it means
// and which error it gives.

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

class JsonTextReader {
public:
    struct Number {
        bool integer = false; // written without fraction or exponent
        std::int64_t whole = 0;
        double value = 0.0;
    };

    static constexpr int kMaxDepth = 200;

    explicit JsonTextReader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

    bool failed() const { return _failed; }
    // Marks the reading failed, for the caller's own refusals.
    void fail() { _failed = true; }

    // The first character of the next value, blanks skipped: '{', '[', '"',
    // 't', 'f', 'n', '-' or a digit; 0 at the end or after a failure.
    char peek();

    // An object: beginObject consumes its '{', then each nextMember reads
    // the next key and its ':' and answers true, or consumes the '}' and
    // answers false. The key stays valid until the next string is read.
    bool beginObject();
    bool nextMember(std::string_view &key);
    // A list, the same way with its elements.
    bool beginArray();
    bool nextElement();

    // The next element of a list, which must be a number: false at the
    // list's end, or failed. A plain positive integer after a comma, the
    // most common element of a long list, is read on the spot.
    bool nextNumber(Number &number)
    {
        if (!_failed && !_first && _end - _p > 2 && _p[0] == ',' && _p[1] >= '1' && _p[1] <= '9') {
            const char *q = _p + 1;
            const char *const last = std::min(_end, q + 18);
            std::uint64_t whole = 0;
            while (q < last && *q >= '0' && *q <= '9')
                whole = whole * 10 + std::uint64_t(*q++ - '0');
            if (q < _end && (*q == ',' || *q == ']')) {
                number.integer = true;
                number.whole = std::int64_t(whole);
                number.value = double(number.whole);
                _p = q;
                return true;
            }
        }
        if (!nextElement())
            return false;
        return readNumber(number);
    }

    // What is left of the text, in bytes.
    std::size_t remaining() const { return std::size_t(_end - _p); }

    // The text, unescaped, as UTF-8; valid until the next string is read.
    bool readString(std::string_view &utf8);
    bool readNumber(Number &number);
    bool readBool(bool &value);
    bool readNull();
    // Any value, checked as it is skipped.
    void skipValue();
    // Only blanks remain.
    bool atEnd();

    // Text as the library's conversion gives it (leading U+FEFF kept).
    static QString qstring(std::string_view utf8);

private:
    void skipBlanks()
    {
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
            ++_p;
    }
    bool literal(std::string_view word);
    bool unescape(const char *from);
    bool nextItem(char close);

    const char *_p;
    const char *_end;
    bool _failed = false;
    // The next item of the innermost open container is its first.
    bool _first = false;
    std::string _buffer;
};
