#include "features/indicators/data/indicators_wire.h"

using namespace json;

IndicatorMethodologyRecord indicatorMethodologyRecordFromJson(const Json &json)
{
    IndicatorMethodologyRecord r;
    r.id = lenientInt(json, "id", 0);
    r.title = strictString(json, "title");
    r.parentId = lenientOptInt(json, "parentId");
    r.sort = lenientInt(json, "sort", 0);
    return r;
}

Json indicatorMethodologyRecordToJson(const IndicatorMethodologyRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["title"] = record.title;
    j["parentId"] = optionalJson(record.parentId);
    j["sort"] = record.sort;
    return j;
}

IndicatorMethodologyTreeNode indicatorMethodologyTreeNodeFromJson(const Json &json)
{
    IndicatorMethodologyTreeNode n;
    if (const Json *record = strictObject(json, "record"))
        n.record = indicatorMethodologyRecordFromJson(*record);
    n.children = childList<IndicatorMethodologyTreeNode>(json, indicatorMethodologyTreeNodeFromJson);
    return n;
}

Json indicatorMethodologyTreeNodeToJson(const IndicatorMethodologyTreeNode &node)
{
    Json j = Json::object();
    j["record"] = indicatorMethodologyRecordToJson(node.record);
    j["children"] = childrenJson(node.children, indicatorMethodologyTreeNodeToJson);
    return j;
}

QList<IndicatorMethodologyTreeNode> indicatorMethodologyTreeFromJsonList(const Json &list)
{
    return objectList<IndicatorMethodologyTreeNode>(list, "tree", indicatorMethodologyTreeNodeFromJson);
}

IndicatorAxisTitle indicatorAxisTitleFromJson(const Json &json)
{
    IndicatorAxisTitle t;
    t.id = lenientInt(json, "id", 0);
    t.indicatorsId = lenientInt(json, "indicatorsId", 0);
    t.type = indicatorTitleAxisTypeFromName(strictString(json, "type", QStringLiteral("row")));
    t.axisIndex = lenientInt(json, "axisIndex", 0);
    t.title = strictString(json, "title");
    t.size = lenientInt(json, "size", 80);
    return t;
}

Json indicatorAxisTitleToJson(const IndicatorAxisTitle &title)
{
    Json j = Json::object();
    j["id"] = title.id;
    j["indicatorsId"] = title.indicatorsId;
    j["type"] = indicatorTitleAxisTypeName(title.type);
    j["axisIndex"] = title.axisIndex;
    j["title"] = title.title;
    j["size"] = title.size;
    return j;
}

IndicatorFormulaCell indicatorFormulaCellFromJson(const Json &json)
{
    IndicatorFormulaCell c;
    c.id = lenientInt(json, "id", 0);
    c.indicatorsId = lenientInt(json, "indicatorsId", 0);
    c.row = lenientInt(json, "row", 0);
    c.column = lenientInt(json, "column", 0);
    c.formula = strictOptString(json, "formula");
    return c;
}

Json indicatorFormulaCellToJson(const IndicatorFormulaCell &cell)
{
    Json j = Json::object();
    j["id"] = cell.id;
    j["indicatorsId"] = cell.indicatorsId;
    j["row"] = cell.row;
    j["column"] = cell.column;
    j["formula"] = optionalJson(cell.formula);
    return j;
}

IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const QString &text)
{
    for (IndicatorFormulaReplaceScope s : {IndicatorFormulaReplaceScope::selectedColumn,
                                           IndicatorFormulaReplaceScope::selectedRow})
        if (text == indicatorFormulaReplaceScopeName(s))
            return s;
    return IndicatorFormulaReplaceScope::allFormulasInTable;
}

IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const Json &value)
{
    return value.is_string() ? indicatorFormulaReplaceScopeFromJson(value.get<QString>())
                             : IndicatorFormulaReplaceScope::allFormulasInTable;
}
