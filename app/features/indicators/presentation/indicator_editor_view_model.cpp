/*
 * Loads one methodology for the editor and applies edits to it away from the caller. Each public
 * operation wraps its store call in a function and hands it to run, which queues a job on the
 * serial executor. The job builds a repository, makes the change, reloads the whole methodology
 * and returns both outcomes in one value. Callbacks tied to the view model then publish the new
 * state and tell the caller. The state is replaced as a whole and never patched, so what is shown
 * after an edit is what the store returned.
 */
#include "features/indicators/presentation/indicator_editor_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "features/indicators/presentation/methodology_tree_view_model.h"

#include <algorithm>

namespace {

// What a job brings back. When changeError is set, no reload took place and state holds just a
// default-constructed IndicatorEditorReady with methodologyId 0, so changeError has to be checked
// before state is read.
struct Loaded {
    std::optional<QString> changeError;
    int result = 0;
    std::variant<IndicatorEditorReady, IndicatorEditorError> state;
};

// Copies the titles of one axis type, ordered by axis index. The sort is stable, so titles sharing
// an index keep the order the repository gave them.
QList<IndicatorAxisTitle> ofType(const QList<IndicatorAxisTitle> &titles, IndicatorTitleAxisType type)
{
    QList<IndicatorAxisTitle> out;
    for (const IndicatorAxisTitle &t : titles)
        if (t.type == type)
            out.append(t);
    std::stable_sort(out.begin(), out.end(),
                     [](const IndicatorAxisTitle &a, const IndicatorAxisTitle &b) { return a.axisIndex < b.axisIndex; });
    return out;
}

// Reads everything the editor shows. It can also write: a methodology without row or column titles
// gets a first one here, even on a plain load. A std::exception from any of these calls becomes an
// IndicatorEditorError instead of leaving the job.
std::variant<IndicatorEditorReady, IndicatorEditorError> loadBody(IndicatorsRepository &repo, qint64 methodologyId)
{
    try {
        const QList<IndicatorMethodologyTreeNode> tree = repo.loadMethodologyTree();
        // The result points into tree, which must therefore stay alive until the title is copied
        // out of the node below.
        const IndicatorMethodologyTreeNode *node = findMethodologyNode(tree, methodologyId);
        if (!node)
            return IndicatorEditorError{QStringLiteral("Методика не найдена")};
        QList<IndicatorAxisTitle> titles = repo.loadTitles(methodologyId);
        // A table has at least one data row and one data column to start from.
        const bool noRow = ofType(titles, IndicatorTitleAxisType::row).isEmpty();
        const bool noColumn = ofType(titles, IndicatorTitleAxisType::column).isEmpty();
        if (noRow)
            repo.upsertAxisTitle(methodologyId, IndicatorTitleAxisType::row, 1, QStringLiteral("1"), 72);
        if (noColumn)
            repo.upsertAxisTitle(methodologyId, IndicatorTitleAxisType::column, 1, QStringLiteral("1"), 96);
        // Read again so that titles added just above are part of the published state.
        titles = repo.loadTitles(methodologyId);
        IndicatorEditorReady ready;
        ready.methodologyId = methodologyId;
        ready.title = node->record.title;
        ready.rowTitles = ofType(titles, IndicatorTitleAxisType::row);
        ready.columnTitles = ofType(titles, IndicatorTitleAxisType::column);
        ready.formulas = repo.loadFormulas(methodologyId);
        return ready;
    } catch (const std::exception &e) {
        return IndicatorEditorError{exceptionText(e)};
    }
}

} // namespace

IndicatorEditorViewModel::IndicatorEditorViewModel(RepositoryBuilder<IndicatorsRepository> repositories,
                                                   std::shared_ptr<SerialExecutor> executor, QObject *parent)
    : QObject(parent), _repositories(std::move(repositories)), _executor(std::move(executor))
{
}

IndicatorEditorViewModel::~IndicatorEditorViewModel() = default;

// Stores the state before emitting, so a slot that calls state() or ready() sees the new one.
// There is no comparison with the old state: an equal one is signalled too.
void IndicatorEditorViewModel::publish(IndicatorEditorState state)
{
    _state = std::move(state);
    emit stateChanged();
}

// The common path of load and every edit. An empty change means reload only, and onDone receives
// the number that change returned. Both callbacks are optional.
void IndicatorEditorViewModel::run(qint64 methodologyId, std::function<int(IndicatorsRepository &)> change,
                                   std::function<void(int)> onDone, Done done)
{
    const IndicatorEditorReady *current = ready();
    // A reload of the methodology on screen keeps showing it until the new state lands.
    if (!current || current->methodologyId != methodologyId)
        publish(IndicatorEditorLoading{});
    // The job captures this copy and not the view model, so it doesn't touch the view model's
    // members while it runs on the executor.
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, methodologyId, change]() {
            Loaded out;
            const auto repository = repositories.build();
            if (change) {
                // A failing change is caught apart from the reload, because the two end
                // differently: this one leaves the published state alone and goes to
                // operationFailed, while a failing reload becomes the error state.
                try {
                    out.result = change(*repository);
                } catch (const std::exception &e) {
                    out.changeError = exceptionText(e);
                    return out;
                }
            }
            out.state = loadBody(*repository, methodologyId);
            return out;
        }),
        this,
        [this, onDone, done](Loaded out) {
            if (out.changeError) {
                emit operationFailed(*out.changeError);
                if (done)
                    done(out.changeError);
                return;
            }
            // The state is published before the callbacks run, so they can already read the
            // reloaded methodology through ready(). A failed reload also takes this path: done
            // then gets no error, and the failure is found in the state.
            if (auto *r = std::get_if<IndicatorEditorReady>(&out.state))
                publish(std::move(*r));
            else
                publish(std::get<IndicatorEditorError>(out.state));
            if (onDone)
                onDone(out.result);
            if (done)
                done(std::nullopt);
        },
        [this, done](const QString &message) {
            // For failures the job doesn't catch itself. Building the repository, for instance,
            // lies outside both try blocks.
            emit operationFailed(message);
            if (done)
                done(message);
        });
}

void IndicatorEditorViewModel::load(qint64 methodologyId, Done done)
{
    run(methodologyId, {}, {}, std::move(done));
}

void IndicatorEditorViewModel::upsertFormula(qint64 methodologyId, qint64 row, qint64 column,
                                             const std::optional<QString> &formula, Done done)
{
    // The change runs later on the executor, after this call has returned, so [=] copies the
    // arguments, including those passed by reference. The other edits below rely on the same
    // thing.
    run(methodologyId,
        [=](IndicatorsRepository &repo) {
            repo.upsertFormulaCell(methodologyId, row, column, formula);
            return 0;
        },
        {}, std::move(done));
}

void IndicatorEditorViewModel::upsertAxisTitle(qint64 methodologyId, IndicatorTitleAxisType type, qint64 axisIndex,
                                               const QString &title, qint64 size, Done done)
{
    run(methodologyId,
        [=](IndicatorsRepository &repo) {
            repo.upsertAxisTitle(methodologyId, type, axisIndex, title, size);
            return 0;
        },
        {}, std::move(done));
}

void IndicatorEditorViewModel::insertRow(qint64 methodologyId, qint64 axisIndex, qint64 size, Done done)
{
    run(methodologyId,
        [=](IndicatorsRepository &repo) {
            repo.insertAxis(methodologyId, IndicatorTitleAxisType::row, axisIndex, QStringLiteral("Новая строка"), size);
            return 0;
        },
        {}, std::move(done));
}

void IndicatorEditorViewModel::insertColumn(qint64 methodologyId, qint64 axisIndex, qint64 size, Done done)
{
    run(methodologyId,
        [=](IndicatorsRepository &repo) {
            repo.insertAxis(methodologyId, IndicatorTitleAxisType::column, axisIndex, QStringLiteral("Новый столбец"),
                            size);
            return 0;
        },
        {}, std::move(done));
}

void IndicatorEditorViewModel::deleteRow(qint64 methodologyId, qint64 axisIndex, Done done)
{
    run(methodologyId,
        [=](IndicatorsRepository &repo) {
            repo.deleteAxis(methodologyId, IndicatorTitleAxisType::row, axisIndex);
            return 0;
        },
        {}, std::move(done));
}

void IndicatorEditorViewModel::deleteColumn(qint64 methodologyId, qint64 axisIndex, Done done)
{
    run(methodologyId,
        [=](IndicatorsRepository &repo) {
            repo.deleteAxis(methodologyId, IndicatorTitleAxisType::column, axisIndex);
            return 0;
        },
        {}, std::move(done));
}

// The focus and visible axes arrive column first, but the repository takes them row first, hence
// the swapped order in the call. The returned count reaches onCount after the reload. No done is
// passed, so a failed replacement is reported through operationFailed alone and onCount isn't
// called.
void IndicatorEditorViewModel::bulkReplaceFormulas(qint64 methodologyId, const QString &search,
                                                   const QString &replacement, IndicatorFormulaReplaceScope scope,
                                                   std::optional<qint64> focusColumnAxis,
                                                   std::optional<qint64> focusRowAxis,
                                                   const QSet<qint64> &visibleColumnAxes,
                                                   const QSet<qint64> &visibleRowAxes,
                                                   std::function<void(int)> onCount)
{
    run(methodologyId,
        [=](IndicatorsRepository &repo) {
            return repo.bulkReplaceFormulaSubstrings(methodologyId, search, replacement, scope, focusRowAxis,
                                                     focusColumnAxis, visibleRowAxes, visibleColumnAxes);
        },
        std::move(onCount), {});
}
