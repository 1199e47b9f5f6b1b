/*
 * Converts a form structure between its "#"-separated text and FrsFormData. Reading goes from
 * parseFile through decoding to parseContent, which takes the form from the first line and then
 * attaches each row, column and title line to the table header last seen. Malformed lines inside
 * the form are skipped, while an empty text, a bad first line or an out-of-range size throws,
 * checkExtents being the last step before the result is returned. buildFileContent writes the same
 * field positions that the readers index, so a change to one side needs the matching change on the
 * other.
 */
#include "features/report_forms/domain/frs_file_service.h"

#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "core/utils/number_text.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// These prefixes decide which reader a line goes to, and buildFileContent puts the same ones in
// front of the lines it writes.
const QString kRowMarker = QStringLiteral("стр");
const QString kColumnMarker = QStringLiteral("гр");
const QString kTitleMarker = QStringLiteral("заг");
// A title text may hold line breaks, but the file is cut into lines first, so breaks inside a text
// travel as these two control characters.
const QChar kCrStandIn(0x0002);
const QChar kLfStandIn(0x0001);

AppError formatError(const QString &message)
{
    return AppError(message, AppError::Kind::InvalidArgument);
}

std::optional<qint64> readInt(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<double> readNumber(const QString &text)
{
    return numtext::parseDecimal(QStringView(text).trimmed());
}

// Accepts CR LF, a lone CR or a lone LF as one break. Blank lines in between are kept as empty
// entries, but a break at the very end adds none: "a", CR LF, "b", CR LF gives two lines.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// "#" would split the field when the file is read back; "№" keeps the sense
// of the numbers it usually stands before.
QString withoutFieldSeparator(const QString &text)
{
    QString s = text;
    return s.replace(u'#', QStringLiteral("№"));
}

QString sizeText(double value)
{
    // Whole sizes are written without a fraction, so 12.0 becomes "12" while 12.5 stays as it is.
    QString s = numtext::shortestDecimal(value, false);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    return s;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Serves row and column lines alike, as both have the same layout after the marker. Index and size
// must both be readable or the line is dropped; the custom flag, type and comment are optional,
// since lines written by buildFileContent end after the size.
void readAxisLine(const QString &line, qsizetype markerLength, QList<FrsRowData> &into)
{
    const QStringList f = line.mid(markerLength).split(u'#');
    if (f.size() < 2)
        return;
    const auto index = readInt(f[0]);
    const auto size = readNumber(f[1]);
    if (!index || !size)
        return;
    FrsRowData entry;
    entry.index = *index;
    entry.size = *size;
    entry.isCustom = f.size() > 2 && f[2] == QLatin1String("1");
    entry.customType = f.size() > 3 ? f[3] : QString();
    entry.comment = f.size() > 4 ? f[4] : QString();
    into.append(entry);
}

void readTitleLine(const QString &line, QList<TableTitleCell> &into)
{
    const QStringList f = line.mid(kTitleMarker.size()).split(u'#');
    if (f.size() < 12)
        return;
    TableTitleCell t;
    // The column comes before the row in each pair. Fields 2 and 3 are not read; the writer
    // repeats the anchor there. An unreadable merge end falls back to the anchor, which makes the
    // title a single cell.
    t.colIndex = readInt(f[0]).value_or(0);
    t.rowIndex = readInt(f[1]).value_or(0);
    t.mergeToCol = readInt(f[4]).value_or(t.colIndex);
    t.mergeToRow = readInt(f[5]).value_or(t.rowIndex);
    t.fontName = f[6];
    t.fontSize = readInt(f[7]).value_or(10);
    t.fontBold = f[8] == QLatin1String("True");
    t.fontItalic = f[9] == QLatin1String("True");
    // One character per setting: vertical, horizontal, orientation, indent. "TL01" gives T, L, 0
    // and 1, and a shorter code such as "C" leaves the rest at L, 0 and 0.
    const QString &codes = f[10];
    t.alignVertical = codes.isEmpty() ? QStringLiteral("T") : codes.mid(0, 1);
    t.alignHorizontal = codes.size() < 2 ? QStringLiteral("L") : codes.mid(1, 1);
    t.orientation = codes.size() > 2 && codes.at(2).isDigit() ? codes.at(2).digitValue() : 0;
    t.indent = codes.size() > 3 && codes.at(3).isDigit() ? codes.at(3).digitValue() : 0;
    // The text is the last field, so a "#" inside it has only split it into more pieces; joining
    // them from index 11 on restores it.
    QString text = f.mid(11).join(u'#');
    text.replace(kLfStandIn, u'\n');
    text.replace(kCrStandIn, u'\r');
    t.text = text;
    into.append(t);
}

} // namespace

QString FrsFileService::cleanField(const QString &text)
{
    QString s = text;
    // Colons go before blanks are collapsed, because removing one can leave two blanks side by
    // side: "A : B" becomes "A  B" and then "A B".
    s.remove(u':');
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\n', u' ');
    s.replace(u'\r', u' ');
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    s.replace(blanks, QStringLiteral(" "));
    return s.trimmed();
}

FrsFormData FrsFileService::parseFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        throw formatError(QStringLiteral("Файл пуст: %1").arg(path));
    return parseContent(decodeBytes(bytes), path);
}

FrsFormData FrsFileService::parseContent(const QString &text, const QString &sourceLabel) const
{
    const QStringList lines = splitLines(text);
    if (lines.isEmpty())
        throw formatError(QStringLiteral("Файл пуст: %1").arg(sourceLabel));
    const QStringList head = lines.first().split(u'#');
    if (head.size() < 3)
        throw formatError(QStringLiteral("Некорректная первая строка формы: %1").arg(lines.first()));
    FrsFormData form;
    form.formName = head[0].toUpper();
    form.title = head[1];
    // Only the exact word "Нет" means not calculated; any other text, even an empty field, counts
    // as calculated.
    form.calculated = head[2] != QStringLiteral("Нет");

    // Points into form.tables, so it is valid only until the next append, which may move the
    // elements; it is set again right after each one.
    FrsTableData *current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.isEmpty())
            continue;
        // The parenthesis marks a table header and stays part of the table's name.
        if (line.startsWith(u'(')) {
            const QStringList f = line.split(u'#');
            if (f.size() < 7) {
                // Without this reset, the lines below a broken header would be added to the table
                // before it.
                current = nullptr;
                continue;
            }
            FrsTableData table;
            table.name = f[0];
            table.title = f[1];
            // Fields 2 and 3, the column and row counts, are not read: the lists grow from the
            // lines that follow.
            table.fixedColumns = readInt(f[4]).value_or(0);
            table.fixedRows = readInt(f[5]).value_or(0);
            table.floatType = f[6] == QLatin1String("True");
            table.scan = f.size() >= 8 ? readInt(f[7]).value_or(0) : 0;
            form.tables.append(table);
            current = &form.tables.last();
            continue;
        }
        if (!current)
            continue;
        if (line.startsWith(kRowMarker))
            readAxisLine(line, kRowMarker.size(), current->rows);
        else if (line.startsWith(kColumnMarker))
            readAxisLine(line, kColumnMarker.size(), current->columns);
        else if (line.startsWith(kTitleMarker))
            readTitleLine(line, current->titles);
    }
    // Runs after the whole text is read, as indexes may come from any line and unreadable numbers
    // have been replaced by defaults by then.
    checkExtents(form);
    return form;
}

void FrsFileService::checkExtents(const FrsFormData &form)
{
    // Sizes from a file are bounded before anything is built from them: a
    // header of a hundred million columns is a damaged file, not a form.
    const auto refuse = [](const FrsTableData &t, const QString &what, qint64 value, qint64 high) {
        return formatError(QStringLiteral("Таблица %1: %2 = %3 вне пределов 0…%4").arg(t.name, what).arg(value).arg(high));
    };
    const auto tooLong = [](const QString &what, qsizetype length) {
        return formatError(QStringLiteral("%1: %2 символов, больше %3").arg(what).arg(length).arg(kMaxTitleLength));
    };
    if (form.title.size() > kMaxTitleLength)
        throw tooLong(QStringLiteral("Название формы %1").arg(form.formName.left(40)), form.title.size());
    for (const FrsTableData &t : form.tables) {
        // Lengths are checked before the numeric bounds, so the full table name that refuse puts
        // in its message is already limited. Here the name is cut to 40 characters, since it may
        // itself be the overlong text.
        if (t.name.size() > kMaxTitleLength || t.title.size() > kMaxTitleLength)
            throw tooLong(QStringLiteral("Название таблицы %1").arg(t.name.left(40)), std::max(t.name.size(), t.title.size()));
        for (const TableTitleCell &h : t.titles)
            if (h.text.size() > kMaxTitleLength)
                throw tooLong(QStringLiteral("Таблица %1: текст заголовка в строке %2, графе %3")
                                  .arg(t.name.left(40))
                                  .arg(h.rowIndex)
                                  .arg(h.colIndex),
                              h.text.size());
        if (t.fixedColumns < 0 || t.fixedColumns > kMaxFixedLines)
            throw refuse(t, QStringLiteral("фиксированных столбцов"), t.fixedColumns, kMaxFixedLines);
        if (t.fixedRows < 0 || t.fixedRows > kMaxFixedLines)
            throw refuse(t, QStringLiteral("фиксированных строк"), t.fixedRows, kMaxFixedLines);
        for (const FrsRowData &r : t.rows)
            if (r.index < 0 || r.index > kMaxLineIndex)
                throw refuse(t, QStringLiteral("номер строки"), r.index, kMaxLineIndex);
        for (const FrsRowData &c : t.columns)
            if (c.index < 0 || c.index > kMaxLineIndex)
                throw refuse(t, QStringLiteral("номер столбца"), c.index, kMaxLineIndex);
        for (const TableTitleCell &h : t.titles)
            for (const auto &[what, value] : {std::pair{QStringLiteral("строка заголовка"), h.rowIndex},
                                              std::pair{QStringLiteral("столбец заголовка"), h.colIndex},
                                              std::pair{QStringLiteral("конец объединения по строкам"), h.mergeToRow},
                                              std::pair{QStringLiteral("конец объединения по столбцам"), h.mergeToCol}})
                if (value < 0 || value > kMaxLineIndex)
                    throw refuse(t, what, value, kMaxLineIndex);
    }
}

QString FrsFileService::buildFileContent(const FrsFormData &form) const
{
    const QString eol = QStringLiteral("\r\n");
    QString out;
    // Cleaning comes first in every name and title, so no line break can end the line early, and
    // then "#" is replaced so that the field count holds.
    out += withoutFieldSeparator(cleanField(form.formName)) + u'#' + withoutFieldSeparator(cleanField(form.title)) + u'#'
        + (form.calculated ? QStringLiteral("Да") : QStringLiteral("Нет")) + eol;
    for (const FrsTableData &t : form.tables) {
        out += withoutFieldSeparator(cleanField(t.name)) + u'#' + withoutFieldSeparator(cleanField(t.title)) + u'#'
            + QString::number(t.columns.size()) + u'#' + QString::number(t.rows.size()) + u'#'
            + QString::number(t.fixedColumns) + u'#' + QString::number(t.fixedRows) + u'#' + flagText(t.floatType)
            + u'#' + QString::number(t.scan) + eol;
        for (const FrsRowData &r : t.rows)
            out += kRowMarker + QString::number(r.index) + u'#' + sizeText(r.size) + eol;
        for (const FrsColumnData &c : t.columns)
            out += kColumnMarker + QString::number(c.index) + u'#' + sizeText(c.size) + eol;
        for (const TableTitleCell &h : t.titles) {
            QString font = h.fontName;
            font.remove(u':');
            // The "#" must be replaced here because more fields follow the font; an empty result
            // gets a default name.
            font = withoutFieldSeparator(font.trimmed()).trimmed();
            if (font.isEmpty())
                font = QStringLiteral("Arial Cyr");
            QString text = h.text;
            // Breaks are replaced before the line is assembled, as a raw one would cut the title
            // in two on reading. "#" may stay, because readTitleLine joins the tail again.
            text.replace(u'\r', kCrStandIn);
            text.replace(u'\n', kLfStandIn);
            text.remove(u':');
            if (text.isEmpty())
                text = QStringLiteral(" ");
            const QString vertical = h.alignVertical.isEmpty() ? QStringLiteral("T") : h.alignVertical.left(1);
            const QString horizontal = h.alignHorizontal.isEmpty() ? QStringLiteral("L") : h.alignHorizontal.left(1);
            const QString codes = vertical + horizontal + QString::number(h.orientation)
                + QString::number(h.indent);
            // The anchor is written twice to keep the merge end at fields 4 and 5, where
            // readTitleLine looks for it. A title at column 2, row 1 merged to column 4 starts
            // with 2#1#2#1#4#1.
            out += kTitleMarker + QString::number(h.colIndex) + u'#' + QString::number(h.rowIndex) + u'#'
                + QString::number(h.colIndex) + u'#' + QString::number(h.rowIndex) + u'#'
                + QString::number(h.mergeToCol) + u'#' + QString::number(h.mergeToRow) + u'#' + font + u'#'
                + QString::number(h.fontSize) + u'#' + flagText(h.fontBold) + u'#' + flagText(h.fontItalic) + u'#'
                + codes + u'#' + text + eol;
        }
    }
    return out;
}
