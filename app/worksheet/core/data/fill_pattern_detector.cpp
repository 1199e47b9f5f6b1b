/*
 * Works out which rule a run of source cells follows and returns it as a function from position to
 * cell. detect() settles empty, single and identical sources first, then tries numbers, dates and
 * numbered text, and falls back to cycling through the sources. Each try function returns none
 * when its rule does not fit, and expects at least two sources. The returned patterns share
 * ownership of one copy of the sources, so they can outlive the call.
 */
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
    // One empty cell, or one cell without a value, is enough to rule the series out.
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
    // Reading index 1 is sound only because detect() has already handled fewer than two sources.
    const double step = (*sources)[1]->value->numberValue() - first;
    for (size_t i = 2; i < sources->size(); ++i) {
        const double difference = (*sources)[i]->value->numberValue() - (*sources)[i - 1]->value->numberValue();
        // The tolerance absorbs rounding: 0.1, 0.2, 0.3 have steps that differ in the last bits.
        // The negated form also rejects NaN, for which each comparison is false.
        if (!(std::fabs(difference - step) <= 1e-10))
            return std::nullopt;
    }
    // The series stops where its numbers pass the largest double.
    return FillPattern([sources, first, step](int position) -> std::optional<Cell> {
        // Multiplying from the first value keeps rounding errors from piling up. Sources 2, 4, 6
        // give step 2, and position 3 gives 2 + 2 * 3 = 8.
        const double number = first + step * position;
        if (!std::isfinite(number))
            return std::nullopt;
        return seriesCell(*(*sources)[0], CellValue::number(number));
    });
}

std::optional<FillPattern> tryDateSequence(const std::shared_ptr<const Sources> &sources)
{
    if (!allOfType(*sources, CellValueType::date))
        return std::nullopt;
    constexpr qint64 dayMs = 24LL * 3600 * 1000;
    const auto msecs = [&](size_t i) { return (*sources)[i]->value->dateValue().toMSecsSinceEpoch(); };
    // Whole days from source i - 1 to source i; none for a span no 64-bit
    // count of milliseconds holds, which is no series.
    const auto days = [&](size_t i) -> std::optional<qint64> {
        qint64 elapsed = 0;
        if (__builtin_sub_overflow(msecs(i), msecs(i - 1), &elapsed))
            return std::nullopt;
        return elapsed / dayMs;
    };
    const std::optional<qint64> step = days(1);
    // Dates less than a day apart give step 0 and are refused, so they end up repeated as a cycle.
    // A negative step is fine and counts backwards.
    if (!step || *step == 0)
        return std::nullopt;
    for (size_t i = 2; i < sources->size(); ++i)
        if (days(i) != step)
            return std::nullopt;
    const QDateTime first = (*sources)[0]->value->dateValue();
    // The series stops at the first date past what a date-time holds
    // (milliseconds since the epoch in 64 bits), never wrapping round.
    return FillPattern([sources, first, stepMs = *step * dayMs](int position) -> std::optional<Cell> {
        qint64 offset = 0;
        qint64 at = 0;
        // Both the offset and the resulting time are checked before addMSecs() is called with the
        // offset.
        if (__builtin_mul_overflow(stepMs, qint64(position), &offset)
            || __builtin_add_overflow(first.toMSecsSinceEpoch(), offset, &at))
            return std::nullopt;
        const QDateTime date = first.addMSecs(offset);
        if (!date.isValid())
            return std::nullopt;
        return seriesCell(*(*sources)[0], CellValue::date(date));
    });
}

// "^(.*?)(\d+)$": the shortest prefix and every ASCII digit at the end.
bool splitNumericSuffix(const QString &text, QString *prefix, qint64 *number)
{
    // Scans back from the end and stops at the first other character: "Q3a12" splits into "Q3a"
    // and 12, and "12" into an empty prefix and 12.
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
        // The first cell is known by the empty number list, not by an empty prefix, which is a
        // valid prefix for text made of digits alone.
        if (numbers.empty())
            prefix = cellPrefix;
        else if (cellPrefix != prefix)
            return std::nullopt;
        numbers.push_back(number);
    }
    qint64 step = 0;
    // The subtraction is checked because signed overflow is undefined in C++; a step too large for
    // 64 bits means no series.
    if (__builtin_sub_overflow(numbers[1], numbers[0], &step))
        return std::nullopt;
    for (size_t i = 2; i < numbers.size(); ++i) {
        qint64 difference = 0;
        if (__builtin_sub_overflow(numbers[i], numbers[i - 1], &difference) || difference != step)
            return std::nullopt;
    }
    const qint64 first = numbers[0];
    // "Item 1" and "Item 3" give first 1 and step 2, so position 2 becomes "Item 5". The series
    // ends where the number would overflow.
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
    // The generators run after detect() has returned, when the caller's vector may be gone, hence
    // a shared copy.
    const auto sources = std::make_shared<const Sources>(input);
    if (sources->size() == 1)
        return FillPattern([sources](int) { return (*sources)[0]; });
    // Compares whole optionals, so sources that are all empty also count as identical and the
    // pattern then answers none everywhere.
    bool identical = true;
    for (size_t i = 1; i < sources->size() && identical; ++i)
        identical = (*sources)[i] == (*sources)[0];
    if (identical)
        return FillPattern([sources](int) { return (*sources)[0]; });
    // Each rule requires one value type in all the sources, so at most one of the three can match.
    if (auto pattern = tryLinearNumeric(sources))
        return *pattern;
    if (auto pattern = tryDateSequence(sources))
        return *pattern;
    if (auto pattern = tryTextWithNumericSuffix(sources))
        return *pattern;
    // With three sources, position 3 starts again at index 0 and position 4 gives index 1. Empty
    // sources keep their place in the cycle.
    return FillPattern([sources](int position) { return (*sources)[size_t(position) % sources->size()]; });
}

} // namespace worksheet
