#include "features/legacy_import/domain/legacy_staging_row_codec.h"
#include "shared/data/json.h"

#include "core/utils/number_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace legacyjson {

namespace {

bool isNone(const Json *value)
{
    return !value || value->is_null();
}

std::optional<qint64> roundedReal(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value); // halves away from zero
    // 2^63 itself does not fit; every double below it does.
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether text, a whole JSON number, lies beyond the doubles; none when the
// text is no JSON number. Most numbers are decided from the place of their
// first significant digit alone; only those of the order of the largest
// double are read.
std::optional<bool> beyondDoubles(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    if (i < n && text[i] == '-')
        ++i;
    if (i == n || !isDigit(text[i]))
        return std::nullopt;
    bool significant = false;
    long long order = 0; // decimal place of the first significant digit
    if (text[i] == '0') {
        ++i;
    } else {
        const std::size_t start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        significant = true;
        order = static_cast<long long>(i - start) - 1;
    }
    if (i < n && text[i] == '.') {
        const std::size_t start = ++i;
        while (i < n && isDigit(text[i])) {
            if (!significant && text[i] != '0') {
                significant = true;
                order = -static_cast<long long>(i - start) - 1;
            }
            ++i;
        }
        if (i == start)
            return std::nullopt;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < n && text[i] == '-';
        if (i < n && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t start = i;
        long long exponent = 0;
        for (; i < n && isDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
        if (i == start)
            return std::nullopt;
        order += negative ? -exponent : exponent;
    }
    if (i != n)
        return std::nullopt;
    if (!significant || order < 308)
        return false;
    if (order > 308)
        return true;
    // Correctly rounded, as the parser's own reading is: 1.7976931348623158e308
    // still rounds to the largest double, 1.7976931348623159e308 no longer does.
    double value = 0;
    return std::from_chars(text.data(), text.data() + n, value).ec == std::errc::result_out_of_range;
}

// A number beyond the doubles, found before the parse, which would refuse it.
struct Beyond {
    std::size_t ordinal = 0; // how many numbers of the text come before it
    std::size_t at = 0;
    std::string text;
};

// The numbers of a JSON text that lie beyond the doubles, in text order.
// Strings are passed over; a run of number characters that is no JSON
// number is left to the parser, which refuses it.
std::vector<Beyond> numbersBeyondDoubles(const char *text, std::size_t size)
{
    std::vector<Beyond> found;
    std::size_t ordinal = 0;
    std::size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < size && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < size && (isDigit(text[end]) || text[end] == '.' || text[end] == 'e' || text[end] == 'E'
                              || text[end] == '+' || text[end] == '-'))
            ++end;
        const std::string_view number(text + i, end - i);
        if (const std::optional<bool> beyond = beyondDoubles(number)) {
            if (*beyond)
                found.push_back({ordinal, i, std::string(number)});
            ++ordinal;
        }
        i = end;
    }
    return found;
}

// Builds the value of a staging file as the library's parser does, except
// that each number found beyond the doubles (the parser reads a stand-in
// for it) becomes the largest double of its sign and is noted with the row
// and the member that hold it. Also keeps the byte where a parse stops.
class StagingBuilder : public nlohmann::json_sax<Json> {
public:
    StagingBuilder(Json &root, const std::vector<Beyond> &beyond, std::vector<OutOfRangeNumber> &noted)
        : _dom(root, false), _beyond(beyond), _noted(noted)
    {
    }

    std::size_t errorAt = 0;

    bool null() override
    {
        value(false);
        return _dom.null();
    }
    bool boolean(bool v) override
    {
        value(false);
        return _dom.boolean(v);
    }
    bool number_integer(number_integer_t v) override { return number() ? largest() : _dom.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return number() ? largest() : _dom.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t &s) override
    {
        return number() ? largest() : _dom.number_float(v, s);
    }
    bool string(string_t &v) override
    {
        value(false);
        return _dom.string(v);
    }
    bool binary(binary_t &v) override
    {
        value(false);
        return _dom.binary(v);
    }
    bool start_object(std::size_t n) override
    {
        value(true);
        ++_depth;
        return _dom.start_object(n);
    }
    bool key(string_t &k) override
    {
        if (_depth == 2 && _inRow)
            _key = k;
        return _dom.key(k);
    }
    bool end_object() override
    {
        --_depth;
        return _dom.end_object();
    }
    bool start_array(std::size_t n) override
    {
        if (_depth == 0)
            _list = true;
        value(false);
        ++_depth;
        return _dom.start_array(n);
    }
    bool end_array() override
    {
        --_depth;
        return _dom.end_array();
    }
    bool parse_error(std::size_t at, const std::string &token, const nlohmann::detail::exception &e) override
    {
        errorAt = at;
        return _dom.parse_error(at, token, e);
    }

private:
    // Follows which row of the top-level list a value belongs to.
    void value(bool object)
    {
        if (_depth == 1 && _list) {
            _inRow = object;
            if (object)
                ++_rows;
        }
    }

    // Whether the number the parser reports now is the stand-in of one
    // beyond the doubles.
    bool number()
    {
        value(false);
        const std::size_t ordinal = _numbers++;
        return _next < _beyond.size() && _beyond[_next].ordinal == ordinal;
    }

    bool largest()
    {
        const Beyond &b = _beyond[_next++];
        const double max = std::numeric_limits<double>::max();
        const double v = b.text.front() == '-' ? -max : max;
        if (_inRow && _depth >= 2)
            _noted.push_back({_rows - 1, _key, b.text, v});
        return _dom.number_float(v, b.text);
    }

    nlohmann::detail::json_sax_dom_parser<Json> _dom;
    const std::vector<Beyond> &_beyond;
    std::vector<OutOfRangeNumber> &_noted;
    std::size_t _next = 0;
    std::size_t _numbers = 0;
    int _depth = 0;
    bool _list = false;
    bool _inRow = false;
    std::size_t _rows = 0;
    std::string _key;
};

} // namespace

Rows::Rows() = default;
Rows::~Rows() = default;
Rows::Rows(Rows &&) noexcept = default;
Rows &Rows::operator=(Rows &&) noexcept = default;

std::size_t Rows::size() const
{
    return _rows.size();
}

bool Rows::empty() const
{
    return _rows.empty();
}

const Row &Rows::operator[](std::size_t i) const
{
    return _rows[i];
}

const std::vector<OutOfRangeNumber> &Rows::outOfRange() const
{
    return _outOfRange;
}

std::optional<Rows> rowsFromText(const QByteArray &utf8, std::size_t &errorAt)
{
    const std::vector<Beyond> beyond = numbersBeyondDoubles(utf8.constData(), std::size_t(utf8.size()));
    // Each such number gives way to a zero of the same length, 0.000…, so
    // that the parser reads one number token over the very bytes of the
    // original: a fault on the number or after it is placed where a parse
    // of the text as written places it. (A number beyond the doubles has at
    // least five characters, 1e309.)
    QByteArray text = utf8;
    for (const Beyond &b : beyond) {
        char *at = text.data() + b.at;
        at[0] = '0';
        at[1] = '.';
        std::fill(at + 2, at + b.text.size(), '0');
    }
    Json parsed;
    Rows rows;
    StagingBuilder builder(parsed, beyond, rows._outOfRange);
    if (!Json::sax_parse(text.constBegin(), text.constEnd(), &builder)) {
        errorAt = builder.errorAt;
        return std::nullopt;
    }
    if (!parsed.is_array()) {
        rows._outOfRange.clear();
        return rows;
    }
    rows._rows.reserve(parsed.size());
    for (Json &element : parsed) {
        if (element.is_object())
            rows._rows.push_back(std::move(element));
    }
    return rows;
}

const Json *jsonPick(const Row &row, const QStringList &aliases)
{
    if (!row.is_object())
        return nullptr;
    for (const QString &alias : aliases) {
        const std::string wanted = alias.toLower().toStdString();
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (QString::fromStdString(it.key()).toLower().toStdString() == wanted)
                return &it.value();
        }
    }
    return nullptr;
}

bool hasKey(const Row &row, const QStringList &aliases)
{
    return jsonPick(row, aliases) != nullptr;
}

bool hasNullValue(const Row &row, const QStringList &aliases)
{
    const Json *value = jsonPick(row, aliases);
    return value && value->is_null();
}

bool isPickedNumber(const Row &row, const OutOfRangeNumber &number, const QStringList &aliases)
{
    const Json *picked = jsonPick(row, aliases);
    const auto member = row.find(number.key);
    return picked && picked->is_number() && member != row.end() && &*member == picked;
}

std::optional<qint64> jsonInt(const Json *value)
{
    if (isNone(value))
        return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return static_cast<qint64>(u);
        }
        return value->get<std::int64_t>();
    }
    if (value->is_number_float())
        return roundedReal(value->get<double>());
    if (value->is_string()) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
        if (!whole.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

double jsonDouble(const Json *value)
{
    if (isNone(value))
        return 0.0;
    if (value->is_number_float())
        return value->get<double>();
    if (value->is_number_unsigned())
        return static_cast<double>(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return static_cast<double>(value->get<std::int64_t>());
    if (value->is_string()) {
        QString text = QString::fromStdString(value->get<std::string>()).trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        return numtext::parseDecimal(text).value_or(0.0);
    }
    return 0.0;
}

QString jsonStr(const Json *value)
{
    if (isNone(value))
        return QString();
    QString text;
    if (value->is_string())
        text = QString::fromStdString(value->get<std::string>());
    else if (value->is_boolean())
        text = value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value->is_number_unsigned())
        text = QString::number(value->get<std::uint64_t>());
    else if (value->is_number_integer())
        text = QString::number(value->get<std::int64_t>());
    else if (value->is_number_float())
        text = numtext::shortest(value->get<double>());
    else
        text = QString::fromStdString(value->dump());
    return sanitizeAccessImportedText(std::move(text));
}

int jsonBoolInt(const Json *value)
{
    if (isNone(value))
        return 0;
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (const std::optional<qint64> n = jsonInt(value))
        return *n != 0 ? 1 : 0;
    const QString text = jsonStr(value).toLower();
    return text == QLatin1String("true") || text == QLatin1String("yes") ? 1 : 0;
}

QString sanitizeAccessImportedText(QString text)
{
    text.remove(QChar(0x0003));
    return text;
}

LegacyTitleTchars parseLegacyTitleTchars(const QString &codes)
{
    const QString text = codes.isEmpty() ? QStringLiteral("CC00") : codes;
    auto digitAt = [&](int i) {
        return text.size() > i && text.at(i).isDigit() && text.at(i).unicode() < 128 ? text.at(i).digitValue() : 0;
    };
    LegacyTitleTchars t;
    t.alignVertical = text.left(1);
    t.alignHorizontal = text.size() >= 2 ? text.mid(1, 1) : QStringLiteral("L");
    t.orientation = digitAt(2);
    t.indent = digitAt(3);
    return t;
}

} // namespace legacyjson
