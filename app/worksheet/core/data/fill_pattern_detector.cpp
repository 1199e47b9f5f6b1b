#include "worksheet/core/data/fill_pattern_detector.h"

#include <cmath>
#include <memory>

namespace worksheet {

namespace {

using Sources = std::vector<std::optional<Cell>>;

// A generated series cell: the new value with the first source cell's style,
// format and rich text.
Cell seriesCell(const Cell &first, const CellValue &value)
{
    Cell cell = first;
    cell.value = value;
    return cell;
}

bool allOfType(const Sources &sources, CellValueType type)
{
    for (const auto &cell : sources)
        if (!cell || !cell->value || cell->value->type() != type)
            return false;
    return true;
}

std::optional<FillPattern> tryLinearNumeric(const std::shared_ptr<const Sources> &sources)
{
    if (!allOfType(*sources, CellValueType::number))
        return std::nullopt;
    const double first = (*sources)[0]->value->numberValue();
    const double step = (*sources)[1]->value->numberValue() - first;
    for (size_t i = 2; i < sources->size(); ++i) {
        const double difference = (*sources)[i]->value->numberValue() - (*sources)[i - 1]->value->numberValue();
        if (!(std::fabs(difference - step) <= 1e-10))
            return std::nullopt;
    }
    return FillPattern([sources, first, step](int position) -> std::optional<Cell> {
        return seriesCell(*(*sources)[0], CellValue::number(first + step * position));
    });
}

std::optional<FillPattern> tryDateSequence(const std::shared_ptr<const Sources> &sources)
{
    if (!allOfType(*sources, CellValueType::date))
        return std::nullopt;
    constexpr qint64 dayMs = 24LL * 3600 * 1000;
    auto days = [&](size_t i) { return (*sources)[i - 1]->value->dateValue().msecsTo((*sources)[i]->value->dateValue()) / dayMs; };
    const qint64 step = days(1);
    if (step == 0)
        return std::nullopt;
    for (size_t i = 2; i < sources->size(); ++i)
        if (days(i) != step)
            return std::nullopt;
    const QDateTime first = (*sources)[0]->value->dateValue();
    return FillPattern([sources, first, step](int position) -> std::optional<Cell> {
        return seriesCell(*(*sources)[0], CellValue::date(first.addMSecs(qint64(position) * step * dayMs)));
    });
}

// "^(.*?)(\d+)$": the shortest prefix and every ASCII digit at the end.
bool splitNumericSuffix(const QString &text, QString *prefix, qint64 *number)
{
    qsizetype start = text.size();
    while (start > 0 && text[start - 1].unicode() >= u'0' && text[start - 1].unicode() <= u'9')
        --start;
    if (start == text.size())
        return false;
    bool ok = false;
    // A trailing number beyond 64 bits fails the pattern, so the fill
    // repeats the cells instead.
    *number = QStringView(text).mid(start).toLongLong(&ok);
    if (!ok)
        return false;
    *prefix = text.left(start);
    return true;
}

std::optional<FillPattern> tryTextWithNumericSuffix(const std::shared_ptr<const Sources> &sources)
{
    if (!allOfType(*sources, CellValueType::text))
        return std::nullopt;
    QString prefix;
    std::vector<qint64> numbers;
    for (const auto &cell : *sources) {
        QString cellPrefix;
        qint64 number = 0;
        if (!splitNumericSuffix(cell->value->stringValue(), &cellPrefix, &number))
            return std::nullopt;
        if (numbers.empty())
            prefix = cellPrefix;
        else if (cellPrefix != prefix)
            return std::nullopt;
        numbers.push_back(number);
    }
    qint64 step = 0;
    if (__builtin_sub_overflow(numbers[1], numbers[0], &step))
        return std::nullopt;
    for (size_t i = 2; i < numbers.size(); ++i) {
        qint64 difference = 0;
        if (__builtin_sub_overflow(numbers[i], numbers[i - 1], &difference) || difference != step)
            return std::nullopt;
    }
    const qint64 first = numbers[0];
    return FillPattern([sources, prefix, first, step](int position) -> std::optional<Cell> {
        qint64 offset = 0;
        qint64 number = 0;
        if (__builtin_mul_overflow(step, qint64(position), &offset) || __builtin_add_overflow(first, offset, &number))
            return std::nullopt;
        return seriesCell(*(*sources)[0], CellValue::text(prefix + QString::number(number)));
    });
}

} // namespace

FillPattern FillPatternDetector::detect(const Sources &input)
{
    if (input.empty())
        return FillPattern([](int) -> std::optional<Cell> { return std::nullopt; });
    const auto sources = std::make_shared<const Sources>(input);
    if (sources->size() == 1)
        return FillPattern([sources](int) { return (*sources)[0]; });
    bool identical = true;
    for (size_t i = 1; i < sources->size() && identical; ++i)
        identical = (*sources)[i] == (*sources)[0];
    if (identical)
        return FillPattern([sources](int) { return (*sources)[0]; });
    if (auto pattern = tryLinearNumeric(sources))
        return *pattern;
    if (auto pattern = tryDateSequence(sources))
        return *pattern;
    if (auto pattern = tryTextWithNumericSuffix(sources))
        return *pattern;
    return FillPattern([sources](int position) { return (*sources)[size_t(position) % sources->size()]; });
}

} // namespace worksheet
