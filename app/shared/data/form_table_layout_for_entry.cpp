#include "shared/data/form_table_layout_for_entry.h"

#include "core/utils/app_error.h"

#include <algorithm>

namespace {

[[noreturn]] void typeError(const char *key, const QString &expected)
{
    throw AppError::invalidArgument(QString::fromUtf8(key), expected);
}

const Json *objectMember(const Json &j, const char *key)
{
    if (!j.is_object() || !j.contains(key) || j.at(key).is_null())
        return nullptr;
    const Json &v = j.at(key);
    if (!v.is_object())
        typeError(key, QStringLiteral("ожидается объект"));
    return &v;
}

QMap<int, double> strictIndexRealMap(const Json &j, const char *key)
{
    QMap<int, double> out;
    if (auto v = objectMember(j, key)) {
        for (auto it = v->begin(); it != v->end(); ++it) {
            bool ok = false;
            const int index = QString::fromStdString(it.key()).toInt(&ok);
            if (!ok || !it->is_number())
                typeError(key, QStringLiteral("ожидается число по номеру"));
            out.insert(index, it->get<double>());
        }
    }
    return out;
}

QMap<QString, QString> strictTextMap(const Json &j, const char *key)
{
    QMap<QString, QString> out;
    if (auto v = objectMember(j, key)) {
        for (auto it = v->begin(); it != v->end(); ++it) {
            if (!it->is_string())
                typeError(key, QStringLiteral("ожидается строка"));
            out.insert(QString::fromStdString(it.key()), it->get<QString>());
        }
    }
    return out;
}

QSet<QString> strictTextSet(const Json &j, const char *key)
{
    QSet<QString> out;
    if (!j.is_object() || !j.contains(key) || j.at(key).is_null())
        return out;
    const Json &v = j.at(key);
    if (!v.is_array())
        typeError(key, QStringLiteral("ожидается список строк"));
    for (const auto &e : v) {
        if (!e.is_string())
            typeError(key, QStringLiteral("ожидается список строк"));
        out.insert(e.get<QString>());
    }
    return out;
}

Json indexMapJson(const QMap<int, double> &m)
{
    Json out = Json::object();
    for (auto it = m.begin(); it != m.end(); ++it)
        out[std::to_string(it.key())] = it.value();
    return out;
}

Json textMapJson(const QMap<QString, QString> &m)
{
    Json out = Json::object();
    for (auto it = m.begin(); it != m.end(); ++it)
        out[it.key().toStdString()] = it.value();
    return out;
}

} // namespace

FormTableTitleCellStyle FormTableTitleCellStyle::fromJson(const Json &j)
{
    FormTableTitleCellStyle s;
    s.fontName = json::strictString(j, "fontName");
    s.fontSize = int(json::strictInt(j, "fontSize", 10));
    s.fontBold = json::strictBool(j, "fontBold");
    s.fontItalic = json::strictBool(j, "fontItalic");
    s.orientation = int(json::strictInt(j, "orientation"));
    s.indent = int(json::strictInt(j, "indent"));
    return s;
}

Json FormTableTitleCellStyle::toJson() const
{
    Json j = Json::object();
    j["fontName"] = fontName;
    j["fontSize"] = fontSize;
    j["fontBold"] = fontBold;
    j["fontItalic"] = fontItalic;
    j["orientation"] = orientation;
    j["indent"] = indent;
    return j;
}

QString FormTableLayoutForEntry::titleKey(int row, int column)
{
    return QString::number(row) + QLatin1Char('_') + QString::number(column);
}

void FormTableLayoutForEntry::addTitleBlock(int row, int column, int endRow, int endColumn)
{
    const QString anchor = titleKey(row, column);
    const auto [r0, r1] = std::minmax(row, endRow);
    const auto [c0, c1] = std::minmax(column, endColumn);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const QString key = titleKey(r, c);
            titleAnchorByKey.insert(key, anchor);
            if (key != anchor)
                mergedTitleCoverKeys.insert(key);
        }
    }
}

QString FormTableLayoutForEntry::titleAnchorKey(int row, int column) const
{
    const QString key = titleKey(row, column);
    return titleAnchorByKey.value(key, key);
}

std::pair<int, int> FormTableLayoutForEntry::titleAnchorIndices(int row, int column) const
{
    const QString anchor = titleAnchorKey(row, column);
    const qsizetype cut = anchor.lastIndexOf(QLatin1Char('_'));
    if (cut < 0)
        return {row, column};
    bool okRow = false;
    bool okCol = false;
    const int r = anchor.left(cut).toInt(&okRow);
    const int c = anchor.mid(cut + 1).toInt(&okCol);
    return okRow && okCol ? std::pair{r, c} : std::pair{row, column};
}

QString FormTableLayoutForEntry::titleAt(int row, int column) const
{
    auto it = titleTextByRowCol.constFind(titleKey(row, column));
    return it == titleTextByRowCol.constEnd() ? QString() : normalizeTitleText(*it);
}

QString FormTableLayoutForEntry::displayTitleAt(int row, int column) const
{
    if (mergedTitleCoverKeys.contains(titleKey(row, column)))
        return QString();
    return titleAt(row, column);
}

QString FormTableLayoutForEntry::titleHorizontalAlignCode(int row, int column) const
{
    return titleHorizontalAlignByAnchor.value(titleAnchorKey(row, column), QStringLiteral("L"));
}

QString FormTableLayoutForEntry::titleVerticalAlignCode(int row, int column) const
{
    return titleVerticalAlignByAnchor.value(titleAnchorKey(row, column), QStringLiteral("T"));
}

FormTableTitleCellStyle FormTableLayoutForEntry::titleStyleFor(int row, int column) const
{
    return titleStyleByAnchor.value(titleAnchorKey(row, column), FormTableTitleCellStyle{});
}

QString FormTableLayoutForEntry::normalizeTitleText(const QString &text)
{
    QString s = text;
    s.remove(QChar(0xFEFF));
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    return s.trimmed();
}

FormTableLayoutForEntry FormTableLayoutForEntry::fromJson(const Json &j)
{
    FormTableLayoutForEntry l;
    l.tableId = json::strictInt(j, "tableId");
    l.fixedColumns = int(json::strictInt(j, "fixedColumns"));
    l.fixedRows = int(json::strictInt(j, "fixedRows"));
    l.floatType = json::strictBool(j, "floatType");
    l.scan = int(json::strictInt(j, "scan"));
    l.isCalculatedForm = json::strictBool(j, "isCalculatedForm");
    l.totalColumns = int(json::strictInt(j, "totalColumns"));
    l.totalRows = int(json::strictInt(j, "totalRows"));
    l.columnWidthsByIndex = strictIndexRealMap(j, "columnWidthsByIndex");
    l.rowHeightsByIndex = strictIndexRealMap(j, "rowHeightsByIndex");
    l.titleTextByRowCol = strictTextMap(j, "titleTextByRowCol");
    l.mergedTitleCoverKeys = strictTextSet(j, "mergedTitleCoverKeys");
    l.titleAnchorByKey = strictTextMap(j, "titleAnchorByKey");
    l.titleHorizontalAlignByAnchor = strictTextMap(j, "titleHorizontalAlignByAnchor");
    l.titleVerticalAlignByAnchor = strictTextMap(j, "titleVerticalAlignByAnchor");
    if (auto styles = objectMember(j, "titleStyleByAnchor")) {
        for (auto it = styles->begin(); it != styles->end(); ++it) {
            if (!it->is_object())
                typeError("titleStyleByAnchor", QStringLiteral("ожидается объект"));
            l.titleStyleByAnchor.insert(QString::fromStdString(it.key()), FormTableTitleCellStyle::fromJson(*it));
        }
    }
    return l;
}

Json FormTableLayoutForEntry::toJson() const
{
    Json j = Json::object();
    j["tableId"] = tableId;
    j["fixedColumns"] = fixedColumns;
    j["fixedRows"] = fixedRows;
    j["floatType"] = floatType;
    j["scan"] = scan;
    j["isCalculatedForm"] = isCalculatedForm;
    j["totalColumns"] = totalColumns;
    j["totalRows"] = totalRows;
    j["columnWidthsByIndex"] = indexMapJson(columnWidthsByIndex);
    j["rowHeightsByIndex"] = indexMapJson(rowHeightsByIndex);
    j["titleTextByRowCol"] = textMapJson(titleTextByRowCol);
    QStringList cover(mergedTitleCoverKeys.begin(), mergedTitleCoverKeys.end());
    std::sort(cover.begin(), cover.end());
    j["mergedTitleCoverKeys"] = cover;
    j["titleAnchorByKey"] = textMapJson(titleAnchorByKey);
    j["titleHorizontalAlignByAnchor"] = textMapJson(titleHorizontalAlignByAnchor);
    j["titleVerticalAlignByAnchor"] = textMapJson(titleVerticalAlignByAnchor);
    Json styles = Json::object();
    for (auto it = titleStyleByAnchor.begin(); it != titleStyleByAnchor.end(); ++it)
        styles[it.key().toStdString()] = it.value().toJson();
    j["titleStyleByAnchor"] = styles;
    return j;
}
