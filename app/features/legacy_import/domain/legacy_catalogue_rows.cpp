#include "features/legacy_import/domain/legacy_catalogue_rows.h"

#include "core/utils/app_error.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace legacycatalogue {

using namespace legacyjson;

namespace {

QVariant intOr(const std::optional<qint64> &value, qint64 fallback)
{
    return QVariant::fromValue<qint64>(value.value_or(fallback));
}

// none when missing or 0: a legacy root has parent 0.
QVariant parentOrNull(const std::optional<qint64> &value)
{
    return value && *value != 0 ? QVariant::fromValue<qint64>(*value) : QVariant();
}

QVariant textOrNullWhenBlank(const QString &text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

QVariant q(qint64 v)
{
    return QVariant::fromValue<qint64>(v);
}

std::optional<QVariantList> formRow(const Row &r, const RowContext &)
{
    const auto id = pickInt(r, {"id"});
    if (!id)
        return std::nullopt;
    return QVariantList{q(*id), pickStr(r, {"formname", "formName"}).trimmed().toUpper(), pickStr(r, {"decipher"}),
                        intOr(pickInt(r, {"ind"}), 0), intOr(pickInt(r, {"net"}), 0)};
}

std::optional<QVariantList> controlRow(const Row &r, const RowContext &context)
{
    const QString relation = pickStr(r, {"reltion"});
    if (relation.trimmed().isEmpty())
        return std::nullopt;
    QVariant formName;
    const auto formId = pickInt(r, {"formid"});
    if (formId && *formId != 0 && context.formNames && context.formNames->contains(*formId))
        formName = context.formNames->value(*formId);
    return QVariantList{formName,
                        textOrNullWhenBlank(pickStr(r, {"tble"})),
                        pickStr(r, {"lft"}),
                        pickStr(r, {"rght"}),
                        relation,
                        pickStr(r, {"cycl"}),
                        pickStr(r, {"commnt"})};
}

std::optional<QVariantList> indicatorRow(const Row &r, const RowContext &context)
{
    const auto id = pickInt(r, {"ident", "id"});
    if (!id)
        return std::nullopt;
    return QVariantList{q(*id), pickStr(r, {"part", "title"}), parentOrNull(pickInt(r, {"depend", "parent"})),
                        intOr(pickInt(r, {"ind", "sort"}), context.position)};
}

std::function<std::optional<QVariantList>(const Row &, const RowContext &)> indicatorTitleRow(const QString &type,
                                                                                                int defaultSize)
{
    return [type, defaultSize](const Row &r, const RowContext &) -> std::optional<QVariantList> {
        const auto methodology = pickInt(r, {"term", "indicators_id"});
        const auto axis = pickInt(r, {type, "axis_index"});
        if (!methodology || !axis)
            return std::nullopt;
        const QStringList sizeKeys = type == QLatin1String("row") ? QStringList{"height", "size"}
                                                                    : QStringList{"width", "size"};
        return QVariantList{q(*methodology), type, q(*axis), pickStr(r, {"title"}),
                            intOr(pickInt(r, sizeKeys), defaultSize)};
    };
}

std::optional<QVariantList> indicatorFormulaRow(const Row &r, const RowContext &)
{
    const auto methodology = pickInt(r, {"term", "indicators_id"});
    const auto row = pickInt(r, {"row"});
    const auto column = pickInt(r, {"column"});
    if (!methodology || !row || !column || *column < 0)
        return std::nullopt;
    return QVariantList{q(*methodology), q(*row), q(*column), pickStr(r, {"formula"})};
}

std::optional<QVariantList> medicalTypeRow(const Row &r, const RowContext &)
{
    const auto id = pickInt(r, {"id"});
    if (!id)
        return std::nullopt;
    return QVariantList{q(*id), pickStr(r, {"type"}), intOr(pickInt(r, {"ind"}), *id),
                        parentOrNull(pickInt(r, {"parent"})), q(0)};
}

std::optional<QVariantList> medicalTypeFormRow(const Row &r, const RowContext &)
{
    const auto type = pickInt(r, {"medicalsid", "type_id"});
    const auto form = pickInt(r, {"formsid", "formid", "form_id"});
    if (!type || !form)
        return std::nullopt;
    return QVariantList{q(*type), q(*form)};
}

std::optional<QVariantList> formTableRow(const Row &r, const RowContext &)
{
    const auto id = pickInt(r, {"ident"});
    if (!id)
        return std::nullopt;
    return QVariantList{q(*id),
                        intOr(pickInt(r, {"form"}), 0),
                        pickStr(r, {"tablen"}),
                        pickStr(r, {"name"}),
                        intOr(pickInt(r, {"fixcols"}), 0),
                        intOr(pickInt(r, {"fixrows"}), 0),
                        pickFlag(r, {"floattype"}),
                        intOr(pickInt(r, {"scan"}), 0)};
}

std::function<std::optional<QVariantList>(const Row &, const RowContext &)> axisRow(const QString &indexKey,
                                                                                     const QString &sizeKey)
{
    return [indexKey, sizeKey](const Row &r, const RowContext &) -> std::optional<QVariantList> {
        const auto table = pickInt(r, {"table"});
        const auto index = pickInt(r, {indexKey});
        if (!table || !index)
            return std::nullopt;
        return QVariantList{q(*table),
                            q(*index),
                            pickDouble(r, {sizeKey}),
                            intOr(pickInt(r, {"is_custom", "iscustom"}), 0),
                            pickStr(r, {"custom_type", "customtype"}),
                            pickStr(r, {"comment"})};
    };
}

std::optional<QVariantList> titleRow(const Row &r, const RowContext &)
{
    const auto table = pickInt(r, {"table"});
    const auto column = pickInt(r, {"column"});
    const auto row = pickInt(r, {"row"});
    if (!table || !column || !row)
        return std::nullopt;
    const QStringList fontKeys{"fontname", "font_name"};
    const QString fontName = hasKey(r, fontKeys) ? pickStr(r, fontKeys) : QStringLiteral("Arial");
    const QStringList tcharKeys{"tchars"};
    const LegacyTitleTchars codes =
        parseLegacyTitleTchars(hasKey(r, tcharKeys) ? pickStr(r, tcharKeys) : QStringLiteral("CC00"));
    return QVariantList{q(*table),
                        q(*row),
                        q(*column),
                        intOr(pickInt(r, {"union_er", "unionEr"}), *row),
                        intOr(pickInt(r, {"union_ec", "unionEc"}), *column),
                        fontName,
                        intOr(pickInt(r, {"fontsize", "font_size"}), 10),
                        pickFlag(r, {"fontbold", "font_bold"}),
                        pickFlag(r, {"fontitalic", "font_italic"}),
                        codes.alignVertical,
                        codes.alignHorizontal,
                        codes.orientation,
                        codes.indent,
                        pickStr(r, {"txt", "text"})};
}

std::optional<QVariantList> conditionRow(const Row &r, const RowContext &)
{
    const auto table = pickInt(r, {"tid", "table_id", "table"});
    const auto row = pickInt(r, {"row"});
    const auto column = pickInt(r, {"column"});
    if (!table || !row || !column)
        return std::nullopt;
    const QStringList typesKey{"types"};
    return QVariantList{q(*table),
                        q(*row),
                        q(*column),
                        calcTypeFromLegacy(jsonPick(r, {"type", "calc_type"})),
                        pickStr(r, {"formula"}),
                        pickStr(r, {"condition", "condition_text"}),
                        intOr(pickInt(r, {"koeff"}), 1),
                        pickFlag(r, {"country"}),
                        hasKey(r, typesKey) ? pickStr(r, typesKey) : QStringLiteral("*"),
                        pickFlag(r, {"midle", "middle", "average"})};
}

std::optional<QVariantList> administrationRow(const Row &r, const RowContext &)
{
    const auto id = pickInt(r, {"id"});
    if (!id)
        return std::nullopt;
    return QVariantList{q(*id),
                        pickStr(r, {"unit"}),
                        parentOrNull(pickInt(r, {"dependence"})),
                        intOr(pickInt(r, {"medicaltype", "medical_type"}), -1),
                        pickFlag(r, {"country"}),
                        intOr(pickInt(r, {"ind"}), 0),
                        pickStr(r, {"orvanta_1_id", "orvanta1id"})};
}

std::optional<QVariantList> subReportRow(const Row &r, const RowContext &)
{
    const auto id = pickInt(r, {"id"});
    if (!id)
        return std::nullopt;
    return QVariantList{q(*id), pickStr(r, {"name"}), q(0), q(*id)};
}

std::optional<QVariantList> summaryReportRow(const Row &r, const RowContext &context)
{
    const auto id = pickInt(r, {"id"});
    if (!id)
        return std::nullopt;
    return QVariantList{q(*id),
                        pickStr(r, {"report", "title"}),
                        parseIncludeAdministration(pickStr(r, {"include"})),
                        intOr(pickInt(r, {"ind"}), *id),
                        q(0),
                        QVariant(),
                        q(context.nowMs),
                        pickStr(r, {"orvanta_1_id", "orvanta1id"}),
                        pickFlag(r, {"net"})};
}

std::vector<CatalogueTable> buildTables()
{
    const QStringList axisTail{"is_custom", "custom_type", "comment"};
    return {
        {"forms.json", "forms", {"id", "form_name", "title", "sort", "calculated"}, true, formRow},
        {"int_control.json",
         "controls",
         {"form_name", "table_name", "left_expression", "right_expression", "relation", "cycl", "comment"},
         false,
         controlRow},
        {"tree.json", "indicators", {"id", "title", "parent_id", "sort"}, true, indicatorRow},
        {"row_titles.json",
         "indicators_titles",
         {"indicators_id", "type", "axis_index", "title", "size"},
         true,
         indicatorTitleRow(QStringLiteral("row"), 20)},
        {"col_titles.json",
         "indicators_titles",
         {"indicators_id", "type", "axis_index", "title", "size"},
         true,
         indicatorTitleRow(QStringLiteral("column"), 80)},
        {"formulas.json", "indicators_formulas", {"indicators_id", "row", "column", "formula"}, true,
         indicatorFormulaRow},
        {"medicaltypes.json", "medical_types", {"id", "type", "sort", "parent_id", "inherit_forms_from_parent"}, true,
         medicalTypeRow},
        {"med_type_forms.json", "medical_type_forms", {"type_id", "form_id"}, true, medicalTypeFormRow},
        {"tables.json",
         "form_tables",
         {"id", "form_id", "table_name", "title", "fixed_columns", "fixed_rows", "float_type", "scan"},
         true,
         formTableRow},
        {"columns.json", "table_columns", QStringList{"table_id", "col_index", "width"} + axisTail, true,
         axisRow(QStringLiteral("column"), QStringLiteral("width"))},
        {"rows.json", "table_rows", QStringList{"table_id", "row_index", "height"} + axisTail, true,
         axisRow(QStringLiteral("row"), QStringLiteral("height"))},
        {"titles.json",
         "table_titles",
         {"table_id", "row_index", "col_index", "merge_to_row", "merge_to_col", "font_name", "font_size", "font_bold",
          "font_italic", "align_vertical", "align_horizontal", "orientation", "indent", "text"},
         true,
         titleRow},
        {"conditions.json",
         "calculation_conditions",
         {"table_id", "row_index", "column_index", "calc_type", "formula", "condition_text", "koeff", "country",
          "types", "average"},
         true,
         conditionRow},
        {"administration.json",
         "administration",
         {"id", "title", "parent_id", "medical_type", "country", "sort", "orvanta_1_id"},
         true,
         administrationRow},
        {"subreps.json", "sub_reports", {"id", "title", "deleted", "sort"}, true, subReportRow},
        {"reports.json",
         "summary_reports",
         {"id", "title", "include_administration", "sort", "need_recalc", "date_recalc", "date_update",
          "orvanta_1_id", "use_for_calculated_forms"},
         true,
         summaryReportRow},
    };
}

} // namespace

const std::vector<CatalogueTable> &catalogueTables()
{
    static const std::vector<CatalogueTable> tables = buildTables();
    return tables;
}

const CatalogueTable &catalogueTable(const QString &table)
{
    for (const CatalogueTable &t : catalogueTables()) {
        if (t.table == table)
            return t;
    }
    throw AppError::state(QStringLiteral("Неизвестная таблица каталога: ") + table);
}

QString calcTypeFromLegacy(const Json *value)
{
    // None and null read as "" and so as "sum".
    const QString text = jsonStr(value).trimmed().toLower();
    if (text == QLatin1String("cnt") || text == QLatin1String("count") || text == QLatin1String("false")
        || text == QLatin1String("0"))
        return QStringLiteral("cnt");
    return QStringLiteral("sum");
}

QString parseIncludeAdministration(const QString &include)
{
    const QString text = include.trimmed();
    std::set<qint64> ids;
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = piece.toLongLong(&ok);
        if (ok)
            ids.insert(id);
    }
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QVariantList dataRowValues(const Row &row, int dataYear)
{
    return {intOr(pickInt(row, {"hospital"}), 0), intOr(pickInt(row, {"year"}), dataYear),
            intOr(pickInt(row, {"table"}), 0),    intOr(pickInt(row, {"column"}), 0),
            intOr(pickInt(row, {"row"}), 0),      pickDouble(row, {"data"})};
}

QVariantList summaryRowValues(const Row &row, int dataYear)
{
    QVariantList values = dataRowValues(row, dataYear);
    values.insert(1, q(0));
    return values;
}

std::optional<ExternalIdUpdate> externalIdUpdate(const Row &row)
{
    const auto id = pickInt(row, {"adm_id", "admid"});
    if (!id)
        return std::nullopt;
    const QString externalId = pickStr(row, {"orvanta_1_id", "orvanta1id"});
    if (externalId.isEmpty())
        return std::nullopt;
    ExternalIdUpdate update;
    update.id = *id;
    update.externalId = externalId;
    update.summaryReport = pickStr(row, {"type"}).trimmed().toLower() == QLatin1String("report");
    return update;
}

std::optional<int> levelFileNumber(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^sub_(.*)\\.json$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
    const QString middle = m.captured(1);
    if (!whole.match(middle).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int n = middle.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace legacycatalogue
