/*
 * Converts controls to and from lines of quoted fields. Reading splits the trimmed line character
 * by character and then fills a record, throwing at the first thing that does not fit. Writing
 * brings each field onto one line, drops the dots of open ranges and doubles quotes. The two
 * directions are not exact inverses: origin and author are not written, so an exported line reads
 * back with the main origin, and line breaks and runs of spaces are lost.
 */
#include "features/form_controls/domain/controls_ovt_codec.h"

#include "features/form_controls/domain/control_validator.h"

#include <QRegularExpression>

namespace ControlsOvtCodec {

namespace {

// A line break inside a field would split the record over two lines, so breaks become spaces, and
// runs of spaces then shrink to one.
QString cleanField(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    text.replace(blanks, QStringLiteral(" "));
    return text.trimmed();
}

// Removes the dots of a range that lacks an end: "2.." gives "2" and "..5" gives "5", while "2..5"
// has digits on both sides and stays.
QString sanitizeOpenRanges(QString text)
{
    // A run of pairs of dots goes at once: dropping one ".." at a time
    // leaves an open range behind ("2...." gave "2.."), and what is written
    // would then change again on the next export. The passes repeat until
    // nothing is left to drop (each pass that changes anything shortens the
    // text; two are the most seen).
    static const QRegularExpression openEnd(QStringLiteral("(\\d+)(?:\\.\\.)+(?!\\d)"));
    static const QRegularExpression openStart(QStringLiteral("(?<!\\d)(?:\\.\\.)+(\\d+)"));
    for (;;) {
        const qsizetype before = text.size();
        text.replace(openEnd, QStringLiteral("\\1"));
        text.replace(openStart, QStringLiteral("\\1"));
        if (text.size() == before)
            return text;
    }
}

// Applies the range cleaning to whatever field it is given, so "1.." inside a comment text loses
// its dots as well.
QString fieldForExport(const QString &value)
{
    QString out = sanitizeOpenRanges(cleanField(value));
    // Quotes are doubled before the outer pair is added; in the other order the outer pair would
    // be doubled too.
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QStringList splitLegacyLine(const QString &rawLine)
{
    const QString line = rawLine.trimmed();
    if (line.isEmpty())
        throw ControlsOvtFormatError(QStringLiteral("Пустая строка"));
    if (!line.startsWith(QLatin1Char('"')))
        throw ControlsOvtFormatError(QStringLiteral("Строка должна начинаться с кавычки"));
    QStringList fields;
    QString field;
    // Starts after the opening quote tested above. From here on the index stays inside a field or
    // on the quote that may close it.
    qsizetype i = 1;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line.at(i);
        if (c != QLatin1Char('"')) {
            field += c;
            ++i;
            continue;
        }
        // Two quotes in a row stand for one in the text and do not close the field: "a""b" reads
        // as a"b.
        if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
            field += QLatin1Char('"');
            i += 2;
            continue;
        }
        fields.append(field);
        field.clear();
        // A closing quote on the last character ends the line. Blanks after it do not matter, as
        // the line was trimmed.
        if (i == n - 1) {
            if (fields.size() < 7)
                throw ControlsOvtFormatError(QStringLiteral("Ожидалось не менее 7 полей, получено %1").arg(fields.size()));
            return fields;
        }
        // The separator must be exactly a comma followed by a quote, so a blank after the comma is
        // refused.
        if (!(i + 2 < n && line.at(i + 1) == QLatin1Char(',') && line.at(i + 2) == QLatin1Char('"')))
            throw ControlsOvtFormatError(
                QStringLiteral("После поля ожидается запятая и открывающая кавычка либо конец строки"));
        // Tested before the next field is entered, so a tenth field is refused without being read.
        if (fields.size() == 9)
            throw ControlsOvtFormatError(QStringLiteral("Лишние поля после 9-го (формат поддерживает максимум 9)"));
        i += 3;
    }
    throw ControlsOvtFormatError(QStringLiteral("Незакрытая кавычка в строке"));
}

ControlRecord recordFromLine(const QString &line)
{
    const QStringList f = splitLegacyLine(line);
    if (f.size() < 7 || f.size() > 9)
        throw ControlsOvtFormatError(QStringLiteral("Ожидалось от 7 до 9 полей, получено %1").arg(f.size()));
    ControlRecord r;
    const QString form = f[0].trimmed().toUpper();
    if (!form.isEmpty())
        r.formName = form;
    const QString table = f[1].trimmed();
    if (!table.isEmpty())
        r.tableName = table;
    // The sides, the cycle and the comment are taken as they stand, without trimming, unlike the
    // form, table and relation.
    r.leftExpression = f[2];
    const QString relation = f[3].trimmed();
    if (!ControlValidator::allowedRelations().contains(relation))
        throw ControlsOvtFormatError(QStringLiteral("Недопустимый знак сравнения: ") + relation);
    r.relation = relation;
    r.rightExpression = f[4];
    r.cycl = f[5];
    r.comment = f[6];
    // A line of seven fields carries no origin and counts as main.
    r.origin = f.size() >= 8 ? form_control_origin::fromDbValue(f[7]) : FormControlOrigin::main;
    // The author is kept only for a control of user origin; with another origin the ninth field is
    // ignored.
    if (f.size() >= 9 && r.origin == FormControlOrigin::user) {
        const QString user = f[8].trimmed();
        if (!user.isEmpty())
            r.userName = user;
    }
    return r;
}

QString lineFromRecord(const ControlRecord &record)
{
    const QString fields[7] = {record.formName.value_or(QString()), record.tableName.value_or(QString()),
                               record.leftExpression,              record.relation,
                               record.rightExpression,             record.cycl,
                               record.comment};
    QStringList parts;
    for (const QString &f : fields)
        parts.append(fieldForExport(f));
    return parts.join(QLatin1Char(','));
}

QString encode(const QList<ControlRecord> &records)
{
    QString out;
    for (const ControlRecord &r : records) {
        out += lineFromRecord(r);
        out += QStringLiteral("\r\n");
    }
    return out;
}

} // namespace ControlsOvtCodec
