/*
 * Numbers the table rows and columns that a prompt refers to and prints them as a legend; beside
 * that, it builds context keys, finds the indices used in formulas and splits records into
 * batches. The glossary keeps two independent axes, filled by allocate and addNeighbour and read
 * by section, and begin empties both. Mentioned lines should be allocated before neighbours are
 * added, because a line already known in its context is refused as a neighbour. The free functions
 * work without a glossary.
 */
#include "features/ai_review/domain/control_ai_axis_glossary.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

void ControlAiAxisGlossary::begin()
{
    m_active = true;
    m_rows = Axis();
    m_cols = Axis();
}

// Looks up the key first, then the line text within its context, and hands out a new number only
// if both are unknown. Two keys with the line "Итого" in one context therefore share a number, and
// the second key is remembered as an alias.
int ControlAiAxisGlossary::allocate(ControlAiAxisKind axis, const QString &key, const QString &line,
                                    const QString &contextKey)
{
    Axis &a = axisOf(axis);
    if (const auto it = a.keyMap.constFind(key); it != a.keyMap.constEnd())
        return *it;
    // The context is part of the key, so equal captions in two different tables keep separate
    // numbers.
    const QString lineKey = contextKey + QLatin1Char('|') + control_ai_axis::normalizeLine(line);
    if (const auto it = a.lineMap.constFind(lineKey); it != a.lineMap.constEnd()) {
        a.keyMap.insert(key, *it);
        return *it;
    }
    // Counts keys, aliases included, so numbers can skip but never repeat: after two keys sharing
    // number 1, the next new line gets 3.
    const int number = int(a.keyMap.size()) + 1;
    a.keyMap.insert(key, number);
    a.order.append(number);
    // Stored with its inner spacing, unlike the normalised form used for comparing.
    a.texts.insert(number, line.trimmed());
    a.lineMap.insert(lineKey, number);
    return number;
}

bool ControlAiAxisGlossary::addNeighbour(ControlAiAxisKind axis, const QString &contextKey, const QString &line)
{
    const QString normalized = control_ai_axis::normalizeLine(line);
    Axis &a = axisOf(axis);
    // A line already numbered in this context keeps its role: one mentioned in a formula does not
    // turn into a neighbour, and a neighbour is not added twice. False tells the caller that
    // nothing was added.
    if (a.lineMap.contains(contextKey + QLatin1Char('|') + normalized))
        return false;
    const QString key = contextKey + (axis == ControlAiAxisKind::row ? QStringLiteral("|S|") : QStringLiteral("|G|"))
                        + normalized;
    a.neighbours.insert(allocate(axis, key, line, contextKey));
    return true;
}

QString ControlAiAxisGlossary::section() const
{
    // Without any numbers the prompt gets no legend at all, not even its heading.
    if (m_rows.order.isEmpty() && m_cols.order.isEmpty())
        return {};
    QStringList lines;
    lines << QStringLiteral("## Справочник расшифровок строк области данных и граф пакета")
          << QStringLiteral("Каждая строка ниже — одна стр.N или гр.N области данных. Индекс оператора после "
                            "префикса стр./гр. в строке или в операнде; номер **[Ст]/[Гр]** — только порядок в "
                            "списке (не литералы СТР/ГР).");
    // Prints one part of one axis, either the mentioned lines or the neighbours, in the order they
    // were allocated. A part without entries leaves out its heading and note too.
    const auto group = [&lines](const Axis &a, bool neighbours, const QString &label, const QString &heading,
                                const QString &note) {
        QList<int> numbers;
        for (int n : a.order)
            if (a.neighbours.contains(n) == neighbours)
                numbers.append(n);
        if (numbers.isEmpty())
            return;
        lines << QString() << heading << note;
        // An entry reads "[Ст3] Итого" for number 3; the closing bracket is added here, which is
        // why the labels passed in lack it.
        for (int n : numbers)
            lines << QString() << label + QString::number(n) + QStringLiteral("] ") + a.texts.value(n);
    };
    group(m_rows, false, QStringLiteral("[Ст"),
          QStringLiteral("### Строки, упомянутые в формулах пакета (логический индекс → подпись шапки)"),
          QStringLiteral("(стр.N индекс области данных (= СТР), не текст комментария.)"));
    group(m_rows, true, QStringLiteral("[Ст"),
          QStringLiteral("### Соседние строки таблицы (не упомянуты в формулах — для проверки полноты разложения)"),
          QStringLiteral("(те же стр.N той же таблицы; используй, чтобы заметить пропущенные слагаемые, когда "
                         "сумма должна разложить «итог» на подгруппы.)"));
    group(m_cols, false, QStringLiteral("[Гр"),
          QStringLiteral("### Графы, упомянутые в формулах пакета (логический индекс → подпись шапки)"),
          QStringLiteral("(гр.N — индекс области данных, как у ГР в формуле.)"));
    group(m_cols, true, QStringLiteral("[Гр"),
          QStringLiteral("### Соседние графы таблицы (не упомянуты в формулах — для проверки полноты разложения)"),
          QStringLiteral("(те же гр.N той же таблицы; используй, чтобы заметить пропущенные слагаемые при "
                         "разложении.)"));
    // An entry with an empty caption would leave a space after its bracket, so whitespace at the
    // end is cut.
    QString text = lines.join(QLatin1Char('\n'));
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

namespace control_ai_axis {

// Makes captions comparable when they differ only in spacing: "Всего   по форме " becomes "Всего
// по форме". Letter case is kept.
QString normalizeLine(const QString &line)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString(line).replace(space, QStringLiteral(" ")).trimmed();
}

QString decodeKindName(FormControlKind kind)
{
    switch (kind) {
    case FormControlKind::intraTable: return QStringLiteral("intraTable");
    case FormControlKind::interTable: return QStringLiteral("interTable");
    case FormControlKind::interForm: return QStringLiteral("direct");
    }
    // Reached only by a value outside the enumeration, which is then treated like interForm.
    return QStringLiteral("direct");
}

// Names are trimmed and put in upper case, and a missing name equals a blank one: intraTable with
// form " f1 " and no table gives "intraTable|F1|".
QString tableContextKey(FormControlKind kind, const std::optional<QString> &formName,
                        const std::optional<QString> &tableName)
{
    return decodeKindName(kind) + QLatin1Char('|') + formName.value_or(QString()).trimmed().toUpper()
           + QLatin1Char('|') + tableName.value_or(QString()).trimmed().toUpper();
}

// Extends the context key with the first 24 header lines that are not blank, so tables of the same
// name but with different headers stay apart. Headers that differ only after those lines share a
// key.
QString realmKey(const QString &contextKey, const QStringList &headerLines)
{
    QStringList kept;
    for (const QString &line : headerLines) {
        const QString normalized = normalizeLine(line);
        if (normalized.isEmpty())
            continue;
        kept << normalized;
        if (kept.size() == 24)
            break;
    }
    return contextKey + QStringLiteral("¤") + kept.join(QStringLiteral("¦"));
}

namespace {

// Reads a bare number or a bracketed list: "[1,3..5]" adds 1, 3, 4 and 5. Parts that are not
// numbers, or that hold more than one "..", are skipped without an error, and the rest still
// count.
void appendIndicesFromGroup(const QString &group, std::set<int> &out)
{
    QString inner = group.trimmed();
    if (inner.startsWith(QLatin1Char('[')) && inner.endsWith(QLatin1Char(']')) && inner.size() >= 2)
        inner = inner.mid(1, inner.size() - 2);
    for (const QString &rawPart : inner.split(QLatin1Char(','))) {
        const QString part = rawPart.trimmed();
        if (part.isEmpty())
            continue;
        const QStringList bounds = part.split(QStringLiteral(".."));
        bool ok1 = false;
        bool ok2 = false;
        if (bounds.size() == 1) {
            const int n = bounds[0].trimmed().toInt(&ok1);
            if (ok1)
                out.insert(n);
        } else if (bounds.size() == 2) {
            int a = bounds[0].trimmed().toInt(&ok1);
            int b = bounds[1].trimmed().toInt(&ok2);
            if (!ok1 || !ok2)
                continue;
            // A range written backwards, such as 5..3, means the same as 3..5.
            if (a > b)
                std::swap(a, b);
            // A typing slip like СТР[1..1000000] must not flood the prompt.
            if (b - a > 100000)
                continue;
            for (int n = a; n <= b; ++n)
                out.insert(n);
        }
    }
}

} // namespace

// Searches both sides of each formula and its cycl text. "СТР[3,1]+СТР12" gives 1, 3, 12 for rows:
// the set drops duplicates and sorts.
QList<int> mentionedIndices(const QList<ControlRecord> &records, ControlAiAxisKind axis)
{
    static const QRegularExpression rows(QStringLiteral("СТР(\\[[^\\]]+\\]|\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cols(QStringLiteral("ГР(\\[[^\\]]+\\]|\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression &re = axis == ControlAiAxisKind::row ? rows : cols;
    std::set<int> found;
    for (const ControlRecord &record : records) {
        for (const QString &text : {record.leftExpression, record.rightExpression, record.cycl}) {
            auto it = re.globalMatch(text.toUpper());
            while (it.hasNext())
                appendIndicesFromGroup(it.next().captured(1), found);
        }
    }
    return QList<int>(found.begin(), found.end());
}

} // namespace control_ai_axis

namespace control_ai_batching {

// Measures a record in characters plus a flat 200, so even empty records use up budget. Texts of
// 50, 30 and 20 characters cost 300.
int itemCost(const ControlRecord &record)
{
    return int(record.leftExpression.size() + record.rightExpression.size() + record.comment.size()) + 200;
}

// Fills batches greedily and keeps the order of the items. With a budget of 700, costs of 300, 300
// and 500 give one batch of two and one of one.
QList<ControlAiBatch> batchItems(const ControlAiBatch &items, int budget)
{
    if (items.isEmpty())
        return {};
    qint64 total = 0;
    for (const auto &item : items)
        total += itemCost(item.second);
    if (total <= budget)
        return {items};
    QList<ControlAiBatch> batches;
    ControlAiBatch current;
    qint64 currentCost = 0;
    for (const auto &item : items) {
        const int cost = itemCost(item.second);
        // The check for an empty batch lets a record that is dearer than the whole budget through
        // on its own; without it an empty batch would be appended first.
        if (!current.isEmpty() && currentCost + cost > budget) {
            batches.append(current);
            current.clear();
            currentCost = 0;
        }
        current.append(item);
        currentCost += cost;
    }
    // The loop stores a batch only when the next item does not fit, so the last one is still open
    // here.
    if (!current.isEmpty())
        batches.append(current);
    return batches;
}

} // namespace control_ai_batching
