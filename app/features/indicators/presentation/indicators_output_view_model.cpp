/*
 * Holds the state of the indicators output and moves it from loading to ready or error. User
 * choices go through change(), which copies the ready state, edits the copy and publishes it.
 * Loading, calculation and breakdown run as tasks on the executor and work on copied values. The
 * counter _choices ties load and calculation results to the choices they were started for: each
 * task remembers the count, and a result with an older count is not shown. publish() is the single
 * place that replaces the state and signals it.
 */
#include "features/indicators/presentation/indicators_output_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "features/indicators/domain/methodology_axes.h"
#include "features/indicators/presentation/methodology_tree_view_model.h"

#include <algorithm>
#include <functional>

namespace {

// Compares ids, names and order at every level. A node type other than the organisation one must
// have a type field, since the second branch reads it; if constexpr keeps that branch from being
// compiled for organisations.
template <typename Node>
bool sameNodes(const QList<Node> &a, const QList<Node> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || !sameNodes(a[i].children, b[i].children))
            return false;
        if constexpr (std::is_same_v<Node, OrganisationTreeNode>) {
            if (a[i].title != b[i].title)
                return false;
        } else if (a[i].type != b[i].type) {
            return false;
        }
    }
    return true;
}

// Only nodes without children become options, each labelled with its whole path: leaf "B" under
// "A" gives "A / B", and a root without children gives just its own title.
void flatten(const QList<IndicatorMethodologyTreeNode> &nodes, const QString &prefix, QList<MethodologyOption> &out)
{
    for (const IndicatorMethodologyTreeNode &node : nodes) {
        const QString label = prefix.isEmpty() ? node.record.title : prefix + QStringLiteral(" / ") + node.record.title;
        if (node.children.isEmpty())
            out.append({node.record.id, label});
        else
            flatten(node.children, label, out);
    }
}

// Appends the ids of nodes without children in tree order; the starting node counts as a leaf if
// it has none.
template <typename Node>
void collectLeaves(const Node &node, QList<qint64> &out)
{
    if (node.children.isEmpty()) {
        out.append(node.id);
        return;
    }
    for (const Node &child : node.children)
        collectLeaves(child, out);
}

QList<IndicatorAxisTitle> ofType(const QList<IndicatorAxisTitle> &titles, IndicatorTitleAxisType type)
{
    QList<IndicatorAxisTitle> out;
    for (const IndicatorAxisTitle &t : titles)
        if (t.type == type)
            out.append(t);
    // A stable sort keeps titles with the same axisIndex in the order in which they were loaded.
    std::stable_sort(out.begin(), out.end(),
                     [](const IndicatorAxisTitle &a, const IndicatorAxisTitle &b) { return a.axisIndex < b.axisIndex; });
    return out;
}

// QSet has no defined order. Sorting makes the lists passed to the calculator, and compared
// between states, the same for the same ids.
QList<qint64> sortedIds(const QSet<qint64> &ids)
{
    QList<qint64> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

QList<MethodologyOption> flattenMethodologies(const QList<IndicatorMethodologyTreeNode> &roots)
{
    QList<MethodologyOption> out;
    flatten(roots, QString(), out);
    return out;
}

// The node serves both as the only root and as the only selected id, so the shared selection
// helper returns all the leaves below it.
QList<qint64> leafIdsOf(const OrganisationTreeNode &node)
{
    QList<qint64> out;
    for (const OrganisationTreeNode &leaf : organisationLeavesUnderSelection({node}, {node.id}))
        out.append(leaf.id);
    return out;
}

QList<qint64> leafIdsOf(const indicators::MedicalTypeTreeNode &node)
{
    QList<qint64> out;
    collectLeaves(node, out);
    return out;
}

// publish() relies on this to drop states that change nothing. A new field must be added here, or
// a change in that field alone would never reach the screen.
bool IndicatorsOutputReady::operator==(const IndicatorsOutputReady &other) const
{
    return slice == other.slice && sameMethodologyTree(methodologyTree, other.methodologyTree)
           && methodologyOptions == other.methodologyOptions && selectedMethodologyId == other.selectedMethodologyId
           && sameNodes(administrationRoots, other.administrationRoots)
           && sameNodes(medicalTypeRoots, other.medicalTypeRoots) && summaryReports == other.summaryReports
           && selectedEntityIds == other.selectedEntityIds && rowTitles == other.rowTitles
           && columnTitles == other.columnTitles && matrix == other.matrix && message == other.message
           && calculating == other.calculating && calculationHospitalIds == other.calculationHospitalIds;
}

IndicatorsOutputViewModel::IndicatorsOutputViewModel(RepositoryBuilder<IndicatorsRepository> repositories,
                                                     RepositoryBuilder<ReportCellDataSupport> cells,
                                                     std::shared_ptr<SerialExecutor> executor, int year,
                                                     IndicatorsAccess access, QObject *parent)
    : QObject(parent), _repositories(std::move(repositories)), _cells(std::move(cells)),
      _executor(std::move(executor)), _year(year), _access(std::move(access))
{
}

IndicatorsOutputViewModel::~IndicatorsOutputViewModel() = default;

// An equal state is dropped without a signal, which saves the screen a full redraw. The new state
// is stored before the signal, so a slot that reads state() sees it.
void IndicatorsOutputViewModel::publish(IndicatorsOutputState state)
{
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}

// Does nothing unless the state is ready, so choices made during loading have no effect. The old
// message is cleared before the edit, which may set a new one. The counter goes up even if the
// edit alters nothing, and it does so before publishing, so that a calculation started by a
// listener gets the new count.
void IndicatorsOutputViewModel::change(const std::function<void(IndicatorsOutputReady &)> &edit)
{
    const IndicatorsOutputReady *r = ready();
    if (!r)
        return;
    IndicatorsOutputReady next = *r;
    next.message.reset();
    edit(next);
    ++_choices;
    publish(std::move(next));
}

// Starts over with no objects checked and the first methodology chosen; only the slice is kept
// from before. If it is called twice, the count makes the later call win, whichever finishes
// first.
void IndicatorsOutputViewModel::load()
{
    ++_choices;
    const quint64 choices = _choices;
    publish(IndicatorsOutputLoading{});
    // The task gets copies of the builders and access rights and does not capture this, so it does
    // not read members while the view model's thread may change them.
    auto repositories = _repositories;
    const IndicatorsAccess access = _access;
    orvanta::async::whenDone(
        _executor->submit([repositories, access]() {
            const auto repo = repositories.build();
            IndicatorsOutputReady r;
            r.methodologyTree = repo->loadMethodologyTree();
            for (const IndicatorsSummaryReportItem &item : repo->loadSummaryReportsList())
                if (!access.summaryReportIds || access.summaryReportIds->contains(item.id))
                    r.summaryReports.append(item);
            r.administrationRoots = repo->loadAdministrationTreeRoots();
            r.medicalTypeRoots = repo->loadMedicalTypesTreeRoots();
            if (access.administrationIds) {
                r.administrationRoots = filterOrganisationTree(r.administrationRoots, *access.administrationIds);
                // A type is offered when one of the organisations it stands for may be seen.
                std::function<QList<indicators::MedicalTypeTreeNode>(const QList<indicators::MedicalTypeTreeNode> &)>
                    keep = [&](const QList<indicators::MedicalTypeTreeNode> &nodes) {
                        QList<indicators::MedicalTypeTreeNode> out;
                        for (const indicators::MedicalTypeTreeNode &node : nodes) {
                            indicators::MedicalTypeTreeNode kept{node.id, node.type, keep(node.children)};
                            // A group stays if any of its children stayed. Say leaf 5 stands for
                            // organisations 1 and 2, leaf 6 for 3, and only 2 is allowed: leaf 5
                            // is kept, leaf 6 is dropped, and their group remains with leaf 5
                            // alone.
                            bool visible = !kept.children.isEmpty();
                            // Tests the original children and not the kept ones, so a group that
                            // lost all its children is dropped and not treated as a leaf.
                            if (!visible && node.children.isEmpty())
                                for (qint64 id : repo->loadHospitalIdsForMedicalTypeSubtree(node.id))
                                    if (access.administrationIds->contains(id)) {
                                        visible = true;
                                        break;
                                    }
                            if (visible)
                                out.append(std::move(kept));
                        }
                        return out;
                    };
                r.medicalTypeRoots = keep(r.medicalTypeRoots);
            }
            return r;
        }),
        this,
        [this, choices](IndicatorsOutputReady r) {
            if (choices != _choices)
                return;
            // The slice lives in a member besides the state because the loading state has no place
            // for it.
            r.slice = _slice;
            r.methodologyOptions = flattenMethodologies(r.methodologyTree);
            // With no methodologies the id stays unset, and calculate() then answers with a
            // message.
            if (!r.methodologyOptions.isEmpty())
                r.selectedMethodologyId = r.methodologyOptions.first().id;
            publish(std::move(r));
        },
        [this, choices](const QString &message) {
            if (choices == _choices)
                publish(IndicatorsOutputError{message});
        });
}

// The matrix and its hospital ids go together, since both belong to the former methodology. The
// calculating flag is left alone: a running task clears it when it ends, although its result is no
// longer used.
void IndicatorsOutputViewModel::selectMethodology(qint64 id)
{
    change([id](IndicatorsOutputReady &r) {
        r.selectedMethodologyId = id;
        r.matrix.reset();
        r.calculationHospitalIds.clear();
    });
}

// Choosing the current slice again changes nothing, so the matrix and the check marks survive it.
void IndicatorsOutputViewModel::selectSlice(IndicatorsViewSlice slice)
{
    const IndicatorsOutputReady *r = ready();
    if (!r || r->slice == slice)
        return;
    _slice = slice;
    change([slice](IndicatorsOutputReady &next) {
        next.slice = slice;
        // The ids of one slice mean other objects in another, so a kept selection would point at
        // the wrong ones.
        next.selectedEntityIds.clear();
        next.matrix.reset();
        next.calculating = false;
        next.calculationHospitalIds.clear();
    });
}

// Adding an id twice or removing a missing one has no effect on the set. The list can be captured
// by reference because change() runs the edit before it returns.
void IndicatorsOutputViewModel::setEntityChecked(bool checked, const QList<qint64> &ids)
{
    change([checked, &ids](IndicatorsOutputReady &r) {
        for (qint64 id : ids) {
            if (checked)
                r.selectedEntityIds.insert(id);
            else
                r.selectedEntityIds.remove(id);
        }
        r.matrix.reset();
        r.calculationHospitalIds.clear();
    });
}

// Missing choices are published as a message, methodology first, and no task is started. It does
// not test for a running calculation itself; the screen does that before calling.
void IndicatorsOutputViewModel::calculate()
{
    const IndicatorsOutputReady *current = ready();
    if (!current)
        return;
    IndicatorsOutputReady s = *current;
    if (!s.selectedMethodologyId) {
        s.message = QStringLiteral("Не выбрана методика");
        publish(std::move(s));
        return;
    }
    if (s.selectedEntityIds.isEmpty()) {
        s.message = QStringLiteral("Не выбран объект в разрезе");
        publish(std::move(s));
        return;
    }
    s.calculating = true;
    s.message.reset();
    // The earlier matrix remains in the state during the run, so the table stays visible. A copy
    // is published because s is still read below.
    publish(s);
    const quint64 choices = _choices;

    // Carries everything from the task back in one value. A message without a matrix means that no
    // hospitals were found; with a matrix it is the error of that matrix.
    struct Outcome {
        QList<IndicatorAxisTitle> rows, columns;
        QList<qint64> hospitals;
        std::optional<IndicatorComputedMatrix> matrix;
        std::optional<QString> message;
    };
    // Members are copied into local variables because the task captures with [=], and naming a
    // member in it would capture this instead of the value.
    auto repositories = _repositories;
    auto cells = _cells;
    const qint64 methodology = *s.selectedMethodologyId;
    const IndicatorsViewSlice slice = s.slice;
    const QList<qint64> checked = sortedIds(s.selectedEntityIds);
    const IndicatorsAccess access = _access;
    const int year = _year;
    orvanta::async::whenDone(
        _executor->submit([=]() {
            const auto repo = repositories.build();
            const auto reader = cells.build();
            Outcome out;
            const QList<IndicatorAxisTitle> titles = repo->loadTitles(methodology);
            out.rows = ofType(titles, IndicatorTitleAxisType::row);
            out.columns = ofType(titles, IndicatorTitleAxisType::column);
            // A set, because two checked objects may share a hospital: with 1, 2 under one and 2,
            // 3 under the other, the result is 1, 2, 3.
            QSet<qint64> union_;
            for (qint64 id : checked) {
                const QList<qint64> ids = slice == IndicatorsViewSlice::lpu ? repo->loadLeafAdministrationIdsUnder(id)
                                          : slice == IndicatorsViewSlice::medicalType
                                              ? repo->loadHospitalIdsForMedicalTypeSubtree(id)
                                              : repo->loadHospitalIdsForSummaryReport(id);
                // The access limit is applied again to the hospitals themselves, since a visible
                // type or report can also stand for organisations outside it.
                for (qint64 h : ids)
                    if (!access.administrationIds || access.administrationIds->contains(h))
                        union_.insert(h);
            }
            out.hospitals = sortedIds(union_);
            // A summary calculation works from the report ids in checked, so it goes on without
            // hospitals; the other slices have nothing to compute then.
            if (slice != IndicatorsViewSlice::summary && out.hospitals.isEmpty()) {
                out.message = QStringLiteral("Нет учреждений для выбранного разреза");
                return out;
            }
            // The calculator works through the repository and reader created above, so both have
            // to live until the computation is done.
            const IndicatorMatrixCalculator calculator(*repo, *reader);
            out.matrix = slice == IndicatorsViewSlice::summary
                             ? calculator.compute(methodology, year, {}, checked)
                             : calculator.compute(methodology, year, out.hospitals);
            out.message = out.matrix->error;
            return out;
        }),
        this,
        [this, choices](Outcome out) {
            // The state is read anew because it may have changed during the run; if it is no
            // longer ready, for instance after a reload began, the result has no place to go.
            const IndicatorsOutputReady *now = ready();
            if (!now)
                return;
            IndicatorsOutputReady next = *now;
            // Cleared even for an outdated result, otherwise the screen would stay busy and its
            // button disabled.
            next.calculating = false;
            // Choices made while it ran: the result belongs to other choices and is dropped.
            if (choices == _choices) {
                next.message = out.message;
                next.rowTitles = out.rows;
                next.columnTitles = out.columns;
                if (out.matrix)
                    next.matrix = out.matrix;
                // These ids are what a later breakdown runs on. Without a matrix the list is
                // emptied, and loadLpuBreakdownByLpu() then reports no table.
                next.calculationHospitalIds = out.matrix ? out.hospitals : QList<qint64>();
            }
            publish(std::move(next));
        },
        [this, choices](const QString &message) {
            const IndicatorsOutputReady *now = ready();
            if (!now)
                return;
            IndicatorsOutputReady next = *now;
            next.calculating = false;
            // A failure that belongs to former choices is not shown, but the busy flag is still
            // cleared above.
            if (choices == _choices)
                next.message = message;
            publish(std::move(next));
        });
}

// Computes the values anew for each hospital of the last calculation. Anything missing, such as a
// matrix or a needed axis, is answered with an empty table through onTable, before this method
// returns; onError is left for failures of the task.
void IndicatorsOutputViewModel::loadLpuBreakdownByLpu(
    std::optional<qint64> columnAxis, IndicatorsOutputBreakdownKind kind, std::optional<qint64> rowAxis,
    std::function<void(std::optional<IndicatorsLpuBreakdownTable>)> onTable, std::function<void(const QString &)> onError)
{
    const IndicatorsOutputReady *r = ready();
    // A cell needs both axes, a row only the row axis and a column only the column axis.
    const bool needsRow = kind != IndicatorsOutputBreakdownKind::column;
    const bool needsColumn = kind != IndicatorsOutputBreakdownKind::row;
    if (!r || !r->selectedMethodologyId || !r->matrix || r->matrix->hasError() || r->calculationHospitalIds.isEmpty()
        || (needsRow && !rowAxis) || (needsColumn && !columnAxis)) {
        onTable(std::nullopt);
        return;
    }
    const MethodologyAxesForDisplay axes = methodologyAxesForDisplay(r->rowTitles, r->columnTitles);
    if (axes.dataRows.isEmpty() || axes.dataColumns.isEmpty()) {
        onTable(std::nullopt);
        return;
    }
    auto repositories = _repositories;
    auto cells = _cells;
    const qint64 methodology = *r->selectedMethodologyId;
    // Taken from the finished calculation and not from the check marks, so the breakdown covers
    // the same hospitals as the matrix.
    const QList<qint64> hospitals = r->calculationHospitalIds;
    const int year = _year;
    orvanta::async::whenDone(
        _executor->submit([=]() {
            const auto repo = repositories.build();
            const auto reader = cells.build();
            const QHash<qint64, QString> titles = repo->loadAdministrationTitlesByIds(hospitals);
            const IndicatorMatrixCalculator calculator(*repo, *reader);
            return buildIndicatorsBreakdownTable(kind, rowAxis, columnAxis, axes, hospitals, titles,
                                                 calculator.computePerHospital(methodology, year, hospitals));
        }),
        this, std::move(onTable), std::move(onError));
}

namespace {

// The node's own id has to be chosen as well as every id below it; for a leaf its own id decides.
template<typename Node>
bool wholeSubtreeChosen(const Node &node, const QSet<qint64> &chosen)
{
    if (!chosen.contains(node.id))
        return false;
    for (const Node &child : node.children)
        if (!wholeSubtreeChosen(child, chosen))
            return false;
    return true;
}

// Names a fully chosen branch once and looks inside the others. With 1 as the parent of 2 and 3,
// the set 1, 2, 3 gives only the title of 1, while 2, 3 without 1 gives the titles of both leaves.
template<typename Node, typename Title>
void collectChosenTitles(const QList<Node> &nodes, const QSet<qint64> &chosen, Title title, QStringList &out)
{
    for (const Node &node : nodes) {
        if (wholeSubtreeChosen(node, chosen))
            out.append(title(node).trimmed());
        else
            collectChosenTitles(node.children, chosen, title, out);
    }
}

} // namespace

// Builds a line such as "ЛПУ: A, B" for the Word export from the checked objects of the current
// slice, in the order of the tree or list. With nothing chosen it returns an empty string and no
// bare label.
QString indicatorsOutputScopeText(const IndicatorsOutputReady &ready)
{
    QStringList names;
    QString label;
    switch (ready.slice) {
    case IndicatorsViewSlice::lpu:
        label = QStringLiteral("ЛПУ");
        collectChosenTitles(ready.administrationRoots, ready.selectedEntityIds,
                            [](const OrganisationTreeNode &n) { return n.title; }, names);
        break;
    case IndicatorsViewSlice::medicalType:
        label = QStringLiteral("Типы учреждений");
        collectChosenTitles(ready.medicalTypeRoots, ready.selectedEntityIds,
                            [](const indicators::MedicalTypeTreeNode &n) { return n.type; }, names);
        break;
    case IndicatorsViewSlice::summary:
        label = QStringLiteral("Сводные отчёты");
        for (const IndicatorsSummaryReportItem &item : ready.summaryReports)
            if (ready.selectedEntityIds.contains(item.id))
                names.append(item.title.trimmed());
        break;
    }
    if (names.isEmpty())
        return {};
    return label + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}
