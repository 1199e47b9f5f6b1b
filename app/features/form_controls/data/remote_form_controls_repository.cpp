/*
 * Maps each operation on controls to requests on the server and decodes the answers through the
 * wire helpers. The object keeps no state besides the borrowed client, so each call reads afresh.
 * The larger operations are built from the smaller ones: collecting a form's controls goes through
 * its form row, its tables and the filtered list, and deleting them sends the ids found that way.
 * Text replacement is done on this side as well, with a read, an edit and an update for each
 * control.
 */
#include "features/form_controls/data/remote_form_controls_repository.h"

#include "core/utils/app_error.h"
#include "features/form_controls/data/form_controls_wire.h"
#include "shared/api/orvanta_api_client.h"

#include <algorithm>

namespace wire = form_controls_wire;

// Lower-casing both sides and then comparing by character code gives an order that does not depend
// on the locale. Without it "Б" would sort before "а", since capitals have the smaller codes.
// Records equal in both comment and id keep the order they arrived in.
void RemoteFormControlsRepository::sortByComment(QList<ControlRecord> &controls)
{
    std::stable_sort(controls.begin(), controls.end(), [](const ControlRecord &a, const ControlRecord &b) {
        const int c = QString::compare(a.comment.toLower(), b.comment.toLower(), Qt::CaseSensitive);
        if (c != 0)
            return c < 0;
        return a.id.value_or(0) < b.id.value_or(0);
    });
}

QList<FormControlsFormRow> RemoteFormControlsRepository::loadForms()
{
    QList<FormControlsFormRow> out = wire::formRowsFromAnswer(*_client.getValue(wire::kForms));
    // The id settles equal sort values, so the order is the same on each load.
    // loadAllControlsForForm takes the first name that matches in this order.
    std::stable_sort(out.begin(), out.end(), [](const FormControlsFormRow &a, const FormControlsFormRow &b) {
        return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
    });
    return out;
}

QList<FormControlsTableRow> RemoteFormControlsRepository::loadTablesForForm(qint64 formId)
{
    return wire::tableRowsFromAnswer(*_client.getValue(wire::tablesPath(formId)), formId);
}

QList<ControlRecord> RemoteFormControlsRepository::loadControls(FormControlListFilter listFilter, FormControlKind kind,
                                                                const std::optional<QString> &formName,
                                                                const std::optional<QString> &tableName,
                                                                const FormControlOriginFilter &originFilter,
                                                                const std::optional<QString> &commentContains)
{
    // Kind and list filter are always sent; an optional argument that is not set adds no
    // parameter. A name that is set but empty is still sent as it is.
    ApiQuery query;
    query.append({QStringLiteral("kind"), form_control_kind::name(kind)});
    query.append({QStringLiteral("filter"), form_control_list_filter::name(listFilter)});
    if (formName)
        query.append({QStringLiteral("formName"), *formName});
    if (tableName)
        query.append({QStringLiteral("tableName"), *tableName});
    if (originFilter) {
        // The server reads an absent or empty list as "every origin", so an
        // empty set would list everything there: it lists nothing, as locally.
        if (originFilter->isEmpty())
            return {};
        query.append({QStringLiteral("origin"), wire::originFilterToWire(*originFilter)});
    }
    // A blank text means no comment filter here, while searchControlsByCommentSubstring answers a
    // blank text with an empty list.
    if (commentContains && !commentContains->trimmed().isEmpty())
        query.append({QStringLiteral("commentContains"), commentContains->trimmed()});
    QList<ControlRecord> out = wire::controlsFromAnswer(*_client.getValue(wire::kBase, query));
    sortByComment(out);
    return out;
}

QList<ControlRecord> RemoteFormControlsRepository::searchControlsByCommentSubstring(const QString &text)
{
    const QString t = text.trimmed();
    // Returns before any request, since a blank search is taken to match nothing.
    if (t.isEmpty())
        return {};
    QList<ControlRecord> out =
        wire::controlsFromAnswer(*_client.getValue(wire::kBase, {{QStringLiteral("commentContains"), t}}));
    sortByComment(out);
    return out;
}

qint64 RemoteFormControlsRepository::insertControl(const ControlRecord &record, FormControlKind kind)
{
    return wire::readInt(*_client.postValue(wire::kBase, wire::controlBody(record, kind)), "id");
}

void RemoteFormControlsRepository::updateControl(const ControlRecord &record, FormControlKind kind)
{
    // The id forms the path of the request, so a record that was never saved is refused before
    // anything is sent.
    if (!record.id)
        throw AppError::state(QStringLiteral("updateControl: id is null"));
    _client.patchValue(wire::controlPath(*record.id), wire::controlBody(record, kind));
}

std::optional<ControlRecord> RemoteFormControlsRepository::loadSavedControlRecordById(qint64 id)
{
    // Only the server's "no such control" means none; a lost connection is
    // a failure, not an absent control.
    try {
        return wire::controlFromJson(*_client.getValue(wire::controlPath(id)), id);
    } catch (const HttpClientError &e) {
        // Any other status is thrown on to the caller, and so are exceptions of other types, which
        // this handler does not catch.
        if (e.statusCode() == 404)
            return std::nullopt;
        throw;
    }
}

void RemoteFormControlsRepository::deleteControls(const QList<qint64> &ids)
{
    _client.deleteValue(wire::kBase, wire::idsBody(ids));
}

// Reads the form's controls first and then deletes them by id in one request. The result is the
// number of ids sent; an empty name or a form without controls gives 0 and sends no delete.
int RemoteFormControlsRepository::deleteAllControlsForForm(const QString &formName)
{
    if (formName.isEmpty())
        return 0;
    QList<qint64> ids;
    for (const ControlRecord &c : loadAllControlsForForm(formName))
        if (c.id)
            ids.append(*c.id);
    if (ids.isEmpty())
        return 0;
    deleteControls(ids);
    return int(ids.size());
}

// Joins three groups in a fixed order: controls within each table, controls between tables,
// controls between forms. Each group is sorted by comment, but the joined list is not sorted
// again. An empty or unknown form name gives an empty list.
QList<ControlRecord> RemoteFormControlsRepository::loadAllControlsForForm(const QString &formName)
{
    if (formName.isEmpty())
        return {};
    // The form is matched without regard to case, and this upper-case name is also the one sent in
    // the list requests below.
    const QString upper = formName.toUpper();
    std::optional<FormControlsFormRow> form;
    for (const FormControlsFormRow &f : loadForms())
        if (f.formName.toUpper() == upper) {
            form = f;
            break;
        }
    if (!form)
        return {};
    // Controls within a table are asked for table by table, in the order the table rows come; the
    // two other kinds need only the form name.
    QList<ControlRecord> out;
    for (const FormControlsTableRow &t : loadTablesForForm(form->id))
        out += loadControls(FormControlListFilter::all, FormControlKind::intraTable, upper, t.tableName);
    out += loadControls(FormControlListFilter::all, FormControlKind::interTable, upper);
    out += loadControls(FormControlListFilter::byForm, FormControlKind::interForm, upper);
    return out;
}

QList<ControlRecord> RemoteFormControlsRepository::loadEntireControlsTable()
{
    return wire::controlsFromAnswer(*_client.getValue(wire::kAllRecords));
}

int RemoteFormControlsRepository::importControlRecords(const QList<ControlRecord> &controls, bool replaceAll)
{
    // With replaceAll an empty list still goes to the server; without it there is nothing to
    // insert and no request is made.
    if (controls.isEmpty() && !replaceAll)
        return 0;
    return int(wire::readInt(*_client.postValue(wire::kBulkImport, wire::bulkImportBody(controls, replaceAll)), "inserted"));
}

int RemoteFormControlsRepository::replaceInControls(const QList<qint64> &ids, const QString &replacement,
                                                    ControlReplaceScope scope, const QString &search)
{
    // QString::replace with an empty search text inserts the replacement around every character:
    // "ab" with "x" would become "xaxbx".
    if (search.isEmpty())
        return 0;
    int written = 0;
    for (qint64 id : ids) {
        const std::optional<ControlRecord> stored = loadSavedControlRecordById(id);
        if (!stored)
            continue;
        ControlRecord changed = *stored;
        const auto apply = [&](QString &field, ControlReplaceScope only) {
            if (scope == ControlReplaceScope::everywhere || scope == only)
                field.replace(search, replacement, Qt::CaseSensitive);
        };
        apply(changed.leftExpression, ControlReplaceScope::leftOnly);
        apply(changed.rightExpression, ControlReplaceScope::rightOnly);
        apply(changed.cycl, ControlReplaceScope::cyclOnly);
        apply(changed.comment, ControlReplaceScope::commentOnly);
        // A control in which nothing was found is neither sent nor counted, so the result is a
        // number of controls and not of replacements.
        if (changed == *stored)
            continue;
        // The kind is inferred from the stored record, not the changed one, so the replaced text
        // has no say in it.
        updateControl(changed, inferImportKind(*stored));
        ++written;
    }
    return written;
}

ControlValidationContext RemoteFormControlsRepository::loadControlValidationContext()
{
    return wire::validationContextFromJson(*_client.getValue(wire::kValidationContext));
}

QStringList RemoteFormControlsRepository::loadCalculatedFormNames()
{
    QStringList out;
    // Names come out trimmed and in upper case, in the order of loadForms; a blank name is left
    // out.
    for (const FormControlsFormRow &f : loadForms())
        if (f.calculated && !f.formName.trimmed().isEmpty())
            out.append(f.formName.trimmed().toUpper());
    return out;
}
