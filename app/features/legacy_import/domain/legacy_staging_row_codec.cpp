#include "features/legacy_import/domain/legacy_staging_row_codec.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "core/utils/number_text.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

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

// Where a text stops being JSON: the byte the reader could not take.
class ParseErrorPosition : public nlohmann::json_sax<Json> {
public:
    std::size_t position = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t &) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string &, const nlohmann::detail::exception &) override
    {
        position = at;
        return false;
    }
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

std::optional<Rows> rowsFromText(const QByteArray &utf8, std::size_t &errorAt)
{
    Json parsed;
    try {
        parsed = json::parse(utf8);
    } catch (const AppError &) {
        ParseErrorPosition where;
        Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &where);
        errorAt = where.position;
        return std::nullopt;
    }
    Rows rows;
    if (!parsed.is_array())
        return rows;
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
