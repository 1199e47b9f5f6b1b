/*
 * Turns the controls of a form table, and the formula mask of a cell, into background tints for
 * its data cells. controlIndexReporting passes both sides of each control through indexSide, which
 * finds the cells a side refers to and gathers counts in a hash, with a separate key list holding
 * first-reference order. The finished index is then read cell by cell: its entry goes to
 * controlRgb for a colour, while formulaRgb works from the mask alone. Names are uppercased and
 * tables reduced to one bracketed form before they are compared, so spelling variants meet.
 */
#include "features/form_data_entry/domain/form_table_cell_highlight.h"

#include "shared/domain/cell_index_mapping.h"
#include "shared/services/formula/formula_parser_service.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

const FormTableControlCellHighlight *FormTableControlHighlightIndex::operator[](const QString &key) const
{
    // The pointer refers into the hash itself, so a later insert may leave it dangling; look it up
    // again rather than keeping it.
    const auto it = _entries.constFind(key);
    return it == _entries.cend() ? nullptr : &it.value();
}

QStringList FormTableControlHighlightIndex::mustBeZeroKeys() const
{
    QStringList out;
    // Walks the key list rather than the hash, because QHash has no stable order.
    for (const QString &k : _order)
        if (_entries.value(k).mustBeZero)
            out.append(k);
    return out;
}

void FormTableControlHighlightIndex::insert(const QString &key, FormTableControlCellHighlight entry)
{
    // Replacing an entry keeps the key's first position, so the key list never holds duplicates
    // and size() stays equal to the number of entries.
    if (!_entries.contains(key))
        _order.append(key);
    _entries.insert(key, std::move(entry));
}

std::optional<double> FormTableHighlightBuildProgress::fraction() const
{
    if (total == 0)
        return std::nullopt;
    // The conversion comes before the division, as integer division would give 0 until the end: 3
    // of 12 gives 0.25.
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

QString FormTableHighlightRgb::toString() const
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(red).arg(green).arg(blue);
}

size_t qHash(const FormTableHighlightRgb &rgb, size_t seed)
{
    // Hashes the same three channels that the defaulted equality compares, so equal colours always
    // share a hash.
    return qHashMulti(seed, rgb.red, rgb.green, rgb.blue);
}

namespace {

const QString kFormMarker = QStringLiteral("Ф");

// The table being tinted, prepared once per build so that every side is matched against the same
// normalised names.
struct IndexContext {
    // Borrowed from the caller for the duration of one build, never owned.
    const FormTableLayoutForEntry *layout = nullptr;
    // Uppercase with the leading «Ф», or empty when the form name is blank.
    QString formMarker;
    QString tableParen;
    QString bareTable;
};

struct Accumulator {
    // Subscripted by the numeric value of the control kind: intra-table, inter-table, inter-form.
    int counts[3] = {0, 0, 0};
    bool mustBeZero = false;
    QList<FormTableHighlightControl> controls;
    // Ids already in the controls list, so that a control naming the cell on both sides is counted
    // twice but listed once.
    QSet<qint64> listed;
};

QString parenInner(const QString &paren)
{
    if (paren.size() >= 2)
        return paren.mid(1, paren.size() - 2).trimmed().toUpper();
    return QString();
}

bool mentionsTable(const QString &upper, const QString &bare)
{
    // The closing bracket is part of each pattern, so table 100 is not found in a reference to
    // table 1000.
    return upper.contains(QStringLiteral("Т(") + bare + QLatin1Char(')'))
        || upper.contains(QStringLiteral("Т[") + bare + QLatin1Char(']'))
        || upper.contains(QLatin1Char('(') + bare + QLatin1Char(')'))
        || upper.contains(QLatin1Char('[') + bare + QLatin1Char(']'));
}

bool mentionsForm(const QString &upper, const QString &marker)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = upper.indexOf(marker, from);
        if (at < 0)
            return false;
        const qsizetype after = at + marker.size();
        // A digit right after the marker means a longer form number: in «Ф12+Ф1» the marker «Ф1»
        // is rejected at position 0 and accepted at position 4. The marker must not be empty,
        // which indexSide checks first.
        if (after >= upper.size() || !(upper[after] >= QLatin1Char('0') && upper[after] <= QLatin1Char('9')))
            return true;
        from = at + 1;
    }
}

// Pieces that are not whole numbers are dropped silently, while order and duplicates stay: "1,
// x,3" gives 1 and 3, and a range such as "1-3" gives nothing.
QList<int> parseInts(const QString &text)
{
    QList<int> out;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int v = piece.trimmed().toInt(&ok);
        if (ok)
            out.append(v);
    }
    return out;
}

bool isZeroLiteral(const QString &text)
{
    QString t = text.trimmed();
    // A decimal comma is accepted, so "0,00" counts as zero; an empty side does not, as it is no
    // literal at all.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v == 0.0;
}

QString progressLabel(const FormTableHighlightControl &control)
{
    QString word;
    switch (control.kind) {
    case FormTableHighlightControlKind::intraTable:
        word = QStringLiteral("Внутритабличный");
        break;
    case FormTableHighlightControlKind::interTable:
        word = QStringLiteral("Межтабличный");
        break;
    case FormTableHighlightControlKind::interForm:
        word = QStringLiteral("Межформенный");
        break;
    }
    const QString comment = control.comment.trimmed();
    return comment.isEmpty() ? word : word + QStringLiteral(": ") + comment;
}

bool sameTable(const std::optional<QString> &token, const IndexContext &ctx)
{
    if (!token || ctx.tableParen.isEmpty())
        return false;
    // Both names take the same bracketed form first, so «Т[1000]» matches «1000». A missing token
    // never matches; callers decide what its absence means.
    return FormTableCellHighlight::tableParen(*token).toUpper() == ctx.tableParen.toUpper();
}

// Adds one side of a control to the accumulators in three stages: a cheap text test rejects sides
// about other tables, the parser supplies candidate rows and columns, and for controls between
// tables or forms each operand then confirms which row and column pairs are really its own.
void indexSide(const QString &rawSide, const FormTableHighlightControl &control, bool mustBeZero,
               const IndexContext &ctx, QHash<QString, Accumulator> &acc, QStringList &order)
{
    const FormulaParserService &parser = FormulaParserService::instance();
    const QString side = rawSide.trimmed();
    if (side.isEmpty())
        return;
    const QString upper = side.toUpper();
    switch (control.kind) {
    case FormTableHighlightControlKind::intraTable:
        break;
    case FormTableHighlightControlKind::interTable:
        if (ctx.bareTable.isEmpty() || !mentionsTable(upper, ctx.bareTable))
            return;
        break;
    case FormTableHighlightControlKind::interForm: {
        // Either mention is enough at this point, because the operand check further down requires
        // both the form and the table to match.
        const bool form = !ctx.formMarker.isEmpty() && mentionsForm(upper, ctx.formMarker);
        const bool table = !ctx.bareTable.isEmpty() && mentionsTable(upper, ctx.bareTable);
        if (!form && !table)
            return;
        break;
    }
    }
    const FormulaRowsCols rc = parser.extractRowsAndColsFromFormula(side, control.cycl);
    QList<int> rows = parseInts(rc.rows);
    QList<int> cols = parseInts(rc.cols);
    // Cells come from pairing rows with columns, so a side lacking either names no cell, as with a
    // bare constant.
    if (rows.isEmpty() || cols.isEmpty())
        return;
    QList<int> rowOverride;
    QList<int> colOverride;
    const ParsedCycleSpec cycle = parser.parseCycleText(control.cycl);
    const QList<int> cycleList = parseInts(cycle.indices);
    // A cycle list stands in for the rows or columns of each operand, on the axis the cycle runs
    // along; the other axis still comes from the operand's text.
    if (!cycleList.isEmpty()) {
        if (cycle.axis == FormulaCycleAxis::rows)
            rowOverride = cycleList;
        else if (cycle.axis == FormulaCycleAxis::cols)
            colOverride = cycleList;
    }

    // Pairing all rows of a side with all its columns gives too many cells: operands at row 1,
    // column 3 and at row 2, column 4 would also yield (1, 4) and (2, 3). Keeping each operand's
    // own sets lets the loop below discard such pairs.
    struct PartCover {
        QSet<int> rows;
        QSet<int> cols;
    };
    QList<PartCover> parts;
    const bool perPart = control.kind != FormTableHighlightControlKind::intraTable;
    if (perPart) {
        for (const QString &raw : parser.splitExpressionByOperators(side)) {
            const QString part = raw.trimmed();
            if (part.isEmpty() || FormulaParserService::isOperatorToken(part))
                continue;
            const FormulaPartContext pc = parser.extractFormAndTableFromPart(part);
            if (control.kind == FormTableHighlightControlKind::interForm) {
                const QString formToken = pc.formToken ? pc.formToken->toUpper() : QString();
                // An inter-form operand must name its table; without a table token it is skipped.
                if (formToken != ctx.formMarker || !sameTable(pc.tableToken, ctx))
                    continue;
            } else if (pc.tableToken && !sameTable(pc.tableToken, ctx)) {
                // An inter-table operand without a table token is taken as belonging to the
                // current table; only one naming another table is skipped.
                continue;
            }
            PartCover cover;
            const QList<int> pr = rowOverride.isEmpty() ? parseInts(parser.extractRowsFromPart(part)) : rowOverride;
            const QList<int> pcs = colOverride.isEmpty() ? parseInts(parser.extractColsFromPart(part)) : colOverride;
            cover.rows = QSet<int>(pr.begin(), pr.end());
            cover.cols = QSet<int>(pcs.begin(), pcs.end());
            parts.append(std::move(cover));
        }
    }

    const FormTableLayoutForEntry &layout = *ctx.layout;
    const int dataColumns = std::max(0, layout.totalColumns - layout.fixedColumns);
    const int dataRows = std::max(0, layout.totalRows - layout.fixedRows);
    QStringList keys;
    QSet<QString> seen;
    for (int c : cols) {
        if (c <= layout.fixedColumns)
            continue;
        // Column numbers in formulas count the fixed columns from 1: with two fixed columns,
        // column 3 is data column 0.
        const int dc = c - layout.fixedColumns - 1;
        if (dc < 0 || dc >= dataColumns)
            continue;
        for (int r : rows) {
            // Row numbers start at the first data row, so unlike columns the fixed rows are not
            // subtracted: row 1 is data row 0.
            const int dr = r - 1;
            if (dr < 0 || dr >= dataRows)
                continue;
            if (perPart) {
                bool covered = false;
                for (const PartCover &p : parts)
                    if (p.rows.contains(r) && p.cols.contains(c)) {
                        covered = true;
                        break;
                    }
                if (!covered)
                    continue;
            }
            const QString key = controlHighlightCellKey(dr, dc);
            // A cell named several times within one side adds one to its count, not one per
            // mention.
            if (!seen.contains(key)) {
                seen.insert(key);
                keys.append(key);
            }
        }
    }
    // The enum value is used as a subscript, so the kinds must stay numbered 0 to 2 in the order
    // in which the counts are read back when the index is filled.
    const int kind = int(control.kind);
    for (const QString &key : keys) {
        auto it = acc.find(key);
        if (it == acc.end()) {
            it = acc.insert(key, Accumulator{});
            order.append(key);
        }
        it->counts[kind] += 1;
        // Sticky: one control demanding zero is enough, whatever the others say.
        if (mustBeZero)
            it->mustBeZero = true;
        if (!it->listed.contains(control.id)) {
            it->listed.insert(control.id);
            it->controls.append(control);
        }
    }
}

int roundHalfAway(double v)
{
    // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// How far a tint moves from white to its base colour: one reference gives 0.44, two 0.58, and five
// or more the full colour. The 0.3 floor keeps a single reference visible.
double strength(int n)
{
    if (n >= 5)
        return 1.0;
    if (n < 1)
        return 0.0;
    return n / 5.0 * 0.7 + 0.3;
}

} // namespace

QString FormTableCellHighlight::tableParen(const QString &tableName)
{
    QString t = tableName.trimmed();
    if (t.isEmpty())
        return QString();
    // Only one leading letter and one matching pair of brackets are removed, in that order, so «Т
    // (1000)» and «[1000]» both become «(1000)».
    if (t.startsWith(QStringLiteral("Т")) || t.startsWith(QStringLiteral("т")))
        t = t.mid(1).trimmed();
    if (t.size() >= 2
        && ((t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
            || (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))))
        t = t.mid(1, t.size() - 2).trimmed();
    return QLatin1Char('(') + t + QLatin1Char(')');
}

FormTableControlHighlightIndex FormTableCellHighlight::controlIndexReporting(
    const QList<FormTableHighlightControl> &controls, const QString &formName, const FormTableLayoutForEntry &layout,
    const std::function<void(const FormTableHighlightBuildProgress &)> &onProgress, const QString &tableName,
    const std::function<void()> &yieldTurn)
{
    IndexContext ctx;
    ctx.layout = &layout;
    const QString form = formName.trimmed().toUpper();
    // The prefix is added only when absent, so «30» and «ф30» both give «Ф30».
    ctx.formMarker = form.isEmpty() ? QString() : (form.startsWith(kFormMarker) ? form : kFormMarker + form);
    ctx.tableParen = tableParen(tableName);
    ctx.bareTable = parenInner(ctx.tableParen);

    QHash<QString, Accumulator> acc;
    QStringList order;
    const int total = int(controls.size());
    for (int i = 0; i < total; ++i) {
        const FormTableHighlightControl &control = controls[i];
        const bool mustBeZero = isMustBeZeroControl(control);
        indexSide(control.leftExpression, control, mustBeZero, ctx, acc, order);
        indexSide(control.rightExpression, control, mustBeZero, ctx, acc, order);
        // Progress is reported before the turn is yielded, so the paint that a yield allows
        // already shows the current control.
        if (onProgress)
            onProgress(FormTableHighlightBuildProgress{progressLabel(control), i + 1, total});
        if ((i + 1) % 5 == 0 && yieldTurn)
            yieldTurn();
    }
    FormTableControlHighlightIndex index;
    for (const QString &key : order) {
        const Accumulator &a = acc[key];
        if (a.counts[0] + a.counts[1] + a.counts[2] == 0)
            continue;
        index.insert(key, FormTableControlCellHighlight{a.counts[0], a.counts[1], a.counts[2], a.controls,
                                                        a.mustBeZero});
    }
    return index;
}

bool FormTableCellHighlight::isMustBeZeroControl(const FormTableHighlightControl &control)
{
    if (control.kind != FormTableHighlightControlKind::intraTable || control.relation.trimmed() != QLatin1String("="))
        return false;
    const QString l = control.leftExpression.trimmed();
    const QString r = control.rightExpression.trimmed();
    // The other side must hold some text, so a half-filled control such as "0 =" does not mark
    // cells.
    return (isZeroLiteral(l) && !r.isEmpty()) || (isZeroLiteral(r) && !l.isEmpty());
}

std::optional<FormTableHighlightRgb> FormTableCellHighlight::controlRgb(const FormTableControlCellHighlight *entry)
{
    if (!entry)
        return std::nullopt;
    const int counts[3] = {entry->intraTableCount, entry->interTableCount, entry->interFormCount};
    const int sum = counts[0] + counts[1] + counts[2];
    if (sum == 0)
        return std::nullopt;
    // Base colours in the order of the counts above: yellow for intra-table, blue for inter-table,
    // pink for inter-form.
    static const int bases[3][3] = {{255, 255, 100}, {100, 180, 255}, {255, 120, 180}};
    double mixed[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const double s = strength(counts[k]);
        for (int ch = 0; ch < 3; ++ch) {
            const int tinted = std::clamp(roundHalfAway(255.0 - (255.0 - bases[k][ch]) * s), 0, 255);
            // Each kind is tinted by its own count, then weighted by its share of the total. One
            // intra-table and one inter-table reference give (255, 255, 187) and (187, 222, 255),
            // which mix to (221, 239, 221); a kind with no references has weight 0.
            mixed[ch] += tinted * (double(counts[k]) / sum);
        }
    }
    return FormTableHighlightRgb{std::clamp(roundHalfAway(mixed[0]), 0, 255),
                                 std::clamp(roundHalfAway(mixed[1]), 0, 255),
                                 std::clamp(roundHalfAway(mixed[2]), 0, 255)};
}

std::optional<FormTableHighlightRgb> FormTableCellHighlight::formulaRgb(int mask)
{
    static const int colours[3][3] = {{255, 255, 208}, {208, 255, 208}, {208, 208, 255}};
    // White is one of the averaged colours, which softens the result: mask 1 gives (255, 255,
    // 231), and mask 3 averages three colours to (239, 255, 223).
    int sum[3] = {255, 255, 255};
    int n = 0;
    for (int b = 0; b < 3; ++b) {
        if (mask & (1 << b)) {
            ++n;
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += colours[b][ch];
        }
    }
    if (n == 0)
        return std::nullopt;
    return FormTableHighlightRgb{std::min(255, sum[0] / (n + 1)), std::min(255, sum[1] / (n + 1)),
                                 std::min(255, sum[2] / (n + 1))};
}
