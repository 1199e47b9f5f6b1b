/*
 * Walks a JSON text once from front to back with a single cursor, giving values to the caller as
 * they are asked for. A caller opens a container, loops on nextMember or nextElement, and must
 * read or skip one value after each true answer, since the next call expects a comma or the
 * closing character. Strings come back as views, either into the text itself or into one shared
 * buffer when they hold escapes. The first refusal sets a flag that is not cleared here and makes
 * later reads refuse too, so a caller may test it once at the end.
 */
#include "shared/data/json_text_reader.h"
#include "shared/data/json.h"

#include <charconv>
#include <system_error>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the UTF-8 sequence at p (its first byte at or above 0x80)
// when it is one the library takes: the shortest form of a code point up to
// U+10FFFF that is not a surrogate. 0 otherwise.
std::size_t utf8Length(const char *p, const char *end)
{
    // Bytes are compared as unsigned, because a plain char may be signed and would make everything
    // from 0x80 up negative.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(p[k]); };
    const auto within = [&](std::size_t k, unsigned low, unsigned high) {
        // The bound is tested before the byte is read, so a sequence cut off by the end of the
        // text gives 0 instead of a read past it.
        return p + k < end && at(k) >= low && at(k) <= high;
    };
    const unsigned c = at(0);
    if (c >= 0xC2 && c <= 0xDF)
        return within(1, 0x80, 0xBF) ? 2 : 0;
    // The second byte carries the limits: after E0 it starts at A0, since E0 80 80 would be a
    // longer form of a shorter code. After ED it stops at 9F, since ED A0 80 would be the
    // surrogate U+D800. F0 and F4 are bounded the same way below, for longer forms and for codes
    // above U+10FFFF.
    if (c == 0xE0)
        return within(1, 0xA0, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED)
        return within(1, 0x80, 0x9F) && within(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0)
        return within(1, 0x90, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4)
        return within(1, 0x80, 0x8F) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u" at p, or -1.
int escapedUnit(const char *p, const char *end)
{
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
        return -1;
    int unit = 0;
    for (int k = 2; k < 6; ++k) {
        const int d = hexDigit(p[k]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// Does not check the code: unescape joins surrogate pairs and refuses lone ones before calling.
// U+20AC takes the third branch and becomes E2 82 AC.
void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

char JsonTextReader::peek()
{
    if (_failed)
        return 0;
    skipBlanks();
    return _p < _end ? *_p : 0;
}

bool JsonTextReader::beginObject()
{
    if (peek() != '{') {
        _failed = true;
        return false;
    }
    ++_p;
    _first = true;
    return true;
}

bool JsonTextReader::beginArray()
{
    if (peek() != '[') {
        _failed = true;
        return false;
    }
    ++_p;
    _first = true;
    return true;
}

// Shared step of lists and objects: true means an item follows and the cursor stands before it,
// false means the container was closed or the reading failed, which failed() tells apart.
bool JsonTextReader::nextItem(char close)
{
    if (_failed)
        return false;
    skipBlanks();
    if (_p == _end) {
        _failed = true;
        return false;
    }
    if (*_p == close) {
        ++_p;
        // The closed container was itself an item of the one around it, so a comma must come next
        // there. An empty list leaves the flag set otherwise, and in "[[],1]" the outer list would
        // then take the comma for the start of an item.
        _first = false;
        return false;
    }
    if (_first) {
        _first = false;
        return true;
    }
    if (*_p != ',') {
        _failed = true;
        return false;
    }
    ++_p;
    return true;
}

bool JsonTextReader::nextElement()
{
    return nextItem(']');
}

bool JsonTextReader::nextMember(std::string_view &key)
{
    // "{," and "[1,]" are refused where the next key or value is read.
    if (!nextItem('}'))
        return false;
    if (peek() != '"' || !readString(key)) {
        _failed = true;
        return false;
    }
    if (peek() != ':') {
        _failed = true;
        return false;
    }
    ++_p;
    return true;
}

bool JsonTextReader::readString(std::string_view &utf8)
{
    if (peek() != '"') {
        _failed = true;
        return false;
    }
    // Without a backslash the result points straight into the text and nothing is copied, so the
    // text must outlive the view.
    const char *start = ++_p;
    while (_p < _end) {
        const auto c = static_cast<unsigned char>(*_p);
        if (c == '"') {
            utf8 = std::string_view(start, std::size_t(_p - start));
            ++_p;
            return true;
        }
        if (c == '\\') {
            // The part before the first backslash is copied and unescape appends the rest. This
            // overwrites the buffer, which ends the life of an earlier view into it.
            _buffer.assign(start, std::size_t(_p - start));
            if (!unescape(_p))
                return false;
            utf8 = _buffer;
            return true;
        }
        if (c < 0x20)
            break;
        if (c < 0x80) {
            ++_p;
            continue;
        }
        const std::size_t length = utf8Length(_p, _end);
        if (length == 0)
            break;
        _p += length;
    }
    _failed = true;
    return false;
}

// The rest of a string from its first backslash at `from`, into the buffer.
bool JsonTextReader::unescape(const char *from)
{
    _p = from;
    while (_p < _end) {
        const auto c = static_cast<unsigned char>(*_p);
        if (c == '"') {
            ++_p;
            return true;
        }
        if (c < 0x20)
            break;
        if (c < 0x80 && c != '\\') {
            _buffer += char(c);
            ++_p;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = utf8Length(_p, _end);
            if (length == 0)
                break;
            _buffer.append(_p, length);
            _p += length;
            continue;
        }
        if (_end - _p < 2)
            break;
        const char kind = _p[1];
        const char *simple = nullptr;
        switch (kind) {
        case '"': simple = "\""; break;
        case '\\': simple = "\\"; break;
        case '/': simple = "/"; break;
        case 'b': simple = "\b"; break;
        case 'f': simple = "\f"; break;
        case 'n': simple = "\n"; break;
        case 'r': simple = "\r"; break;
        case 't': simple = "\t"; break;
        default: break;
        }
        if (simple) {
            _buffer += *simple;
            _p += 2;
            continue;
        }
        const int unit = escapedUnit(_p, _end);
        // A low surrogate with no high one before it is refused, as is an unknown escape, for
        // which escapedUnit gives -1.
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            break;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate must be followed by an escaped low one.
            const int low = escapedUnit(_p + 6, _end);
            if (low < 0xDC00 || low > 0xDFFF)
                break;
            appendUtf8(_buffer, 0x10000 + ((std::uint32_t(unit) - 0xD800) << 10) + (std::uint32_t(low) - 0xDC00));
            _p += 12;
            continue;
        }
        appendUtf8(_buffer, std::uint32_t(unit));
        _p += 6;
    }
    _failed = true;
    return false;
}

// Checks the JSON grammar by hand before converting, because from_chars alone would also take
// forms such as "1." or "inf". The number is filled in step by step, so its fields count only when
// the answer is true.
bool JsonTextReader::readNumber(Number &number)
{
    if (_failed)
        return false;
    skipBlanks();
    const char *start = _p;
    if (_p < _end && *_p == '-')
        ++_p;
    const char *digits = _p;
    // The whole part is summed as it is scanned: with 18 digits or fewer
    // it is exact, and most numbers here are small integers.
    std::uint64_t whole = 0;
    while (_p < _end && isDigit(*_p))
        whole = whole * 10 + std::uint64_t(*_p++ - '0');
    const std::size_t wholeDigits = std::size_t(_p - digits);
    // Refuses a lone "-" and leading zeros: "0" and "-0" pass, "01" does not.
    if (wholeDigits == 0 || (wholeDigits > 1 && *digits == '0')) {
        _failed = true;
        return false;
    }
    bool integer = true;
    if (_p < _end && *_p == '.') {
        integer = false;
        const char *fraction = ++_p;
        while (_p < _end && isDigit(*_p))
            ++_p;
        if (_p == fraction) {
            _failed = true;
            return false;
        }
    }
    if (_p < _end && (*_p == 'e' || *_p == 'E')) {
        integer = false;
        ++_p;
        if (_p < _end && (*_p == '+' || *_p == '-'))
            ++_p;
        const char *exponent = _p;
        while (_p < _end && isDigit(*_p))
            ++_p;
        if (_p == exponent) {
            _failed = true;
            return false;
        }
    }
    number.integer = integer;
    if (integer) {
        // 18 digits always fit; longer ones may be unsigned or real to the
        // library.
        if (wholeDigits > 18) {
            _failed = true;
            return false;
        }
        // A sum of more than 18 digits may have wrapped, but it is unsigned and is not used here:
        // long integers have just been refused and reals are converted from the text below.
        number.whole = start == digits ? std::int64_t(whole) : -std::int64_t(whole);
        number.value = double(number.whole);
        return true;
    }
    // Out of range either way (1e400 the library refuses, 1e-400 it reads
    // as zero): left to the library.
    const auto [rest, ec] = std::from_chars(start, _p, number.value);
    if (ec != std::errc() || rest != _p) {
        _failed = true;
        return false;
    }
    // A real leaves whole at zero, even for "1e2" whose value is 100, so callers must look at
    // integer before using whole.
    number.whole = 0;
    return true;
}

bool JsonTextReader::literal(std::string_view word)
{
    if (_failed)
        return false;
    skipBlanks();
    // Only the word's own length is compared; in "[truex]" the word is accepted and the x is
    // refused when the next item is asked for.
    if (std::size_t(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) {
        _failed = true;
        return false;
    }
    _p += word.size();
    return true;
}

bool JsonTextReader::readBool(bool &value)
{
    const char c = peek();
    if (c == 't' && literal("true")) {
        value = true;
        return true;
    }
    if (c == 'f' && literal("false")) {
        value = false;
        return true;
    }
    _failed = true;
    return false;
}

bool JsonTextReader::readNull()
{
    return literal("null");
}

// Runs as a small state machine: the outer loop reads one value or opens a container, the inner
// loop closes containers and steps over commas. For {"a":[1,2]} it stacks '}' and ']', reads 1 and
// 2, then pops both and returns at depth 0. Strings inside go through readString, so a key the
// caller still holds may lose its buffer.
void JsonTextReader::skipValue()
{
    // Iterative, so that a deep nesting costs no stack: each open container
    // keeps its closing character.
    char open[kMaxDepth];
    int depth = 0;
    std::string_view text;
    Number number;
    bool truth = false;
    for (;;) {
        const char c = peek();
        if (c == '{' || c == '[') {
            // The limit counts only containers opened within this value, not those the caller is
            // already in, and the test comes before the push because the array has exactly
            // kMaxDepth places.
            if (depth == kMaxDepth) {
                _failed = true;
                return;
            }
            ++_p;
            open[depth++] = c == '{' ? '}' : ']';
            skipBlanks();
            // An empty container is complete at once and falls through to the code after a value.
            // Otherwise an object must first read its key and colon, while a list goes straight to
            // its first element.
            if (_p < _end && *_p == open[depth - 1]) {
                ++_p;
                --depth;
            } else if (c == '{') {
                if (!readString(text) || peek() != ':') {
                    _failed = true;
                    return;
                }
                ++_p;
                continue;
            } else {
                continue;
            }
        } else if (c == '"') {
            readString(text);
        } else if (c == 't' || c == 'f') {
            readBool(truth);
        } else if (c == 'n') {
            readNull();
        } else {
            readNumber(number);
        }
        if (_failed)
            return;
        // After a value: the next item of the innermost container, or its end.
        for (;;) {
            if (depth == 0)
                return;
            skipBlanks();
            if (_p == _end) {
                _failed = true;
                return;
            }
            if (*_p == open[depth - 1]) {
                ++_p;
                --depth;
                continue;
            }
            if (*_p != ',') {
                _failed = true;
                return;
            }
            ++_p;
            // In an object the next key and colon are read here, so the outer loop starts at a
            // value in both cases. A list with a trailing comma, "[1,]", reaches the outer loop at
            // ']' and is refused by readNumber.
            if (open[depth - 1] == '}') {
                if (!readString(text) || peek() != ':') {
                    _failed = true;
                    return;
                }
                ++_p;
            }
            break;
        }
    }
}

// Text left over answers false without marking the reader failed, so the caller must test this
// result as well as failed().
bool JsonTextReader::atEnd()
{
    if (_failed)
        return false;
    skipBlanks();
    return _p == _end;
}

QString JsonTextReader::qstring(std::string_view utf8)
{
    return nlohmann::adl_serializer<QString>::text(utf8);
}
