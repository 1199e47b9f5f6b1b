/*
 * Drives a controls editor through its states: operations read the current ready state, send store
 * work to the serial executor through run, and publish a changed copy from the callback. Filter
 * changes and successful writes lead to reloadControlsList, which numbers its requests so that an
 * answer overtaken by a later one is dropped. Typing in the comment search reaches it through a
 * timer. As the state can change while a task waits, callbacks ask for ready() again instead of
 * keeping pointers. After close no answer is delivered.
 */
#include "features/form_controls/presentation/form_controls_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/domain/control_validator.h"
#include "features/form_controls/domain/controls_ovt_codec.h"
#include "shared/services/logging/app_logger.h"

#include <QTimer>

namespace {

const QString kTag = QStringLiteral("FormControls");
const QString kNoData = QStringLiteral("Нет данных.");

// Keeps the order and drops rows without an id, so that an unsaved draft does not get into an
// exchange file.
QList<ControlRecord> savedOnly(const QList<ControlRecord> &list)
{
    QList<ControlRecord> out;
    for (const ControlRecord &c : list)
        if (c.id)
            out.append(c);
    return out;
}

// The unsaved draft that is the editing row, carried over a reload.
std::optional<ControlRecord> unsavedEditingDraft(const FormControlsReady &s)
{
    const ControlRecord *r = s.editingRecord();
    if (r && !r->id)
        return *r;
    return std::nullopt;
}

// Gives the form and table names that a control of this kind is bound to: both for intraTable, the
// form alone for interTable, neither for interForm. A table still selected in the filter therefore
// does not end up in an interTable record.
std::pair<std::optional<QString>, std::optional<QString>> bindingStrings(const FormControlsReady &s,
                                                                          FormControlKind kind)
{
    const FormControlsFormRow *form = s.selectedForm();
    const FormControlsTableRow *table = s.selectedTable();
    switch (kind) {
    case FormControlKind::intraTable:
        return {form ? std::optional<QString>(form->formName) : std::nullopt,
                table ? std::optional<QString>(table->tableName) : std::nullopt};
    case FormControlKind::interTable:
        return {form ? std::optional<QString>(form->formName) : std::nullopt, std::nullopt};
    case FormControlKind::interForm: return {std::nullopt, std::nullopt};
    }
    // Reached only for a value outside the three enumerators; it keeps every path returning.
    return {std::nullopt, std::nullopt};
}

} // namespace

// Wraps a ready-made store in a factory, so both constructors share one path. The lambda's shared
// pointer keeps the store alive as long as a copy of the factory exists.
FormControlsViewModel::FormControlsViewModel(std::shared_ptr<FormControlsRepository> store,
                                             std::shared_ptr<SerialExecutor> executor, QObject *parent)
    : FormControlsViewModel(StoreFactory([store] { return store; }), std::move(executor), parent)
{
}

FormControlsViewModel::FormControlsViewModel(StoreFactory store, std::shared_ptr<SerialExecutor> executor,
                                             QObject *parent)
    : QObject(parent), _store(std::move(store)), _executor(std::move(executor)), _commentTimer(new QTimer(this))
{
    // Each start() begins the interval again, so a run of keystrokes ends in one reload,
    // kCommentDebounceMs after the last of them.
    _commentTimer->setSingleShot(true);
    _commentTimer->setInterval(kCommentDebounceMs);
    connect(_commentTimer, &QTimer::timeout, this, [this] { reloadControlsList(); });
}

FormControlsViewModel::~FormControlsViewModel() = default;

// Runs work on the executor and hands its value, or the error text, to the matching callback. T
// must be a real value, which is why tasks with nothing to return give back true. Once the view
// model is closed neither callback runs, so a caller's done is not called either.
template <typename T, typename Work, typename OnValue>
void FormControlsViewModel::run(Work work, OnValue onValue, std::function<void(const QString &)> onError)
{
    // The task gets its own copy of the factory and does not touch this, which may be gone before
    // the task's turn comes.
    auto storeOf = _store;
    orvanta::async::whenDone(
        _executor->submit([storeOf, work]() -> T {
            // The store is obtained inside the task, so opening it also happens on the executor
            // and not in the caller.
            const std::shared_ptr<FormControlsRepository> store = storeOf();
            return work(*store);
        }),
        this,
        [this, onValue](auto value) {
            if (!_closed)
                onValue(std::move(value));
        },
        [this, onError](const QString &error) {
            if (!_closed)
                onError(error);
        });
}

void FormControlsViewModel::logError(const QString &message, const QString &error) const
{
    AppLogger::instance().error(message, kTag, error);
}

// The single place where the state is replaced and the signal sent. A state equal to the current
// one sends nothing; for lists, equal means sharing the same buffer, so a reload with identical
// rows still notifies.
void FormControlsViewModel::publish(FormControlsState state)
{
    if (_closed || state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}

// Changes a copy of the ready state and publishes it; in other states the change is not called at
// all. Publishing overwrites the state that earlier ready() pointers look into, so callers take
// what they need from them first.
void FormControlsViewModel::publishReady(const std::function<void(FormControlsReady &)> &change)
{
    const FormControlsReady *current = ready();
    if (!current)
        return;
    FormControlsReady next = *current;
    change(next);
    publish(std::move(next));
}

bool FormControlsViewModel::hasPendingCommentReload() const
{
    return _commentTimer->isActive();
}

// Stops the pending reload, then makes run and publish ignore whatever arrives later. Tasks
// already submitted still run, including writes; only their answers are dropped.
void FormControlsViewModel::close()
{
    _commentTimer->stop();
    _closed = true;
}

// ---- load and list -------------------------------------------------------

void FormControlsViewModel::load()
{
    // Copied before the loading state is published, because that replaces the ready state together
    // with its filters. Coming from the initial or the error state there is nothing to copy, and
    // the defaults apply.
    std::optional<FormControlsReady> previous;
    if (const FormControlsReady *r = ready())
        previous = *r;
    publish(FormControlsLoading{});
    struct Loaded {
        QList<FormControlsFormRow> forms;
        QList<FormControlsTableRow> tables;
        std::optional<qint64> formId;
        std::optional<qint64> tableId;
    };
    const std::optional<qint64> prevForm = previous ? previous->selectedFormId : std::nullopt;
    const std::optional<qint64> prevTable = previous ? previous->selectedTableId : std::nullopt;
    run<Loaded>(
        [prevForm, prevTable](FormControlsRepository &store) {
            Loaded l;
            l.forms = store.loadForms();
            // The earlier form is kept only if it is still among the forms read now; otherwise the
            // first one is taken. With earlier id 7 and forms 3 and 5, the result is 3.
            for (const auto &f : l.forms)
                if (prevForm && f.id == *prevForm)
                    l.formId = f.id;
            if (!l.formId && !l.forms.isEmpty())
                l.formId = l.forms.first().id;
            // Tables depend on the form chosen just above, so this read has to come after it.
            // Without forms it is skipped, and both ids stay empty.
            if (l.formId)
                l.tables = store.loadTablesForForm(*l.formId);
            // The earlier table is looked up among the chosen form's tables, so after a change of
            // form the choice normally falls to the first table.
            for (const auto &t : l.tables)
                if (prevTable && t.id == *prevTable)
                    l.tableId = t.id;
            if (!l.tableId && !l.tables.isEmpty())
                l.tableId = l.tables.first().id;
            return l;
        },
        [this, previous](Loaded l) {
            FormControlsReady s;
            s.forms = l.forms;
            s.tables = l.tables;
            s.selectedFormId = l.formId;
            s.selectedTableId = l.tableId;
            // Filters, search and clipboard outlive a load. Marks, the editing row and an unsaved
            // draft do not, since the new state starts without them.
            if (previous) {
                s.kind = previous->kind;
                s.listFilter = previous->listFilter;
                s.selectedOrigins = previous->selectedOrigins;
                s.commentSubstring = previous->commentSubstring;
                s.commentSearchEverywhere = previous->commentSearchEverywhere;
                s.clipboard = previous->clipboard;
            } else {
                s.selectedOrigins = FormControlsReady::allOrigins();
            }
            // Published before the reload, since reloadControlsList takes its filters from the
            // ready state and gives up when there is none.
            publish(std::move(s));
            reloadControlsList();
        },
        [this](const QString &error) {
            logError(QStringLiteral("Ошибка загрузки контролей"), error);
            publish(FormControlsError{error});
        });
}

// Returns the hint to show instead of a list when the kind and filter need a selection that is
// absent. For example, interTable with the byTable filter needs both form and table, while
// interForm with the filter all needs neither.
std::optional<QString> FormControlsViewModel::listContextError(const FormControlsReady &s)
{
    const bool form = s.selectedForm() != nullptr;
    const bool table = s.selectedTable() != nullptr;
    switch (s.kind) {
    case FormControlKind::intraTable:
        if (!form || !table)
            return QStringLiteral("Выберите форму и таблицу.");
        break;
    case FormControlKind::interTable:
        if (!form)
            return QStringLiteral("Выберите форму.");
        if (s.listFilter == FormControlListFilter::byTable && !table)
            return QStringLiteral("Для фильтра «Таблица» выберите таблицу.");
        break;
    case FormControlKind::interForm:
        if (s.listFilter == FormControlListFilter::byForm && !form)
            return QStringLiteral("Для фильтра «Форма» выберите форму.");
        if (s.listFilter == FormControlListFilter::byTable && (!form || !table))
            return QStringLiteral("Для фильтра «Таблица» выберите форму и таблицу.");
        break;
    }
    return std::nullopt;
}

// Reads the list for the current filters and publishes it. The callback gets true when the request
// ended without an error, even if a hint took the list's place or the answer was dropped as
// outdated; it gets false when the state is not ready or the read failed.
void FormControlsViewModel::reloadControlsList(std::function<void(bool)> done)
{
    const FormControlsReady *current = ready();
    if (!current) {
        if (done)
            done(false);
        return;
    }
    // Counted before the hint check below, so a reload that ends in a hint also outdates a read
    // still under way; otherwise that older answer would replace the hint.
    const quint64 seq = ++_reloadSeq;
    // Only the query is trimmed; the state keeps the text as typed. A search of blanks alone
    // counts as no search, and then the everywhere flag has no effect.
    const QString search = current->commentSubstring.trimmed();
    const bool everywhere = current->commentSearchEverywhere && !search.isEmpty();

    // Puts a result into whatever ready state exists when it arrives. Marks are dropped because
    // they belong to the rows being replaced.
    const auto apply = [this](const QList<ControlRecord> &result, const std::optional<QString> &hint) {
        publishReady([&](FormControlsReady &s) {
            // Looked up when the answer arrives, not when the reload was asked for, so a draft
            // added in between is kept too. It goes to the end: after 5 loaded rows its index is
            // 5. This path returns early and leaves contentEpoch unchanged.
            const std::optional<ControlRecord> draft = unsavedEditingDraft(s);
            s.controls = result;
            s.markedForDeleteIds.clear();
            s.loadHint = hint;
            if (draft) {
                s.controls.append(*draft);
                s.editingIndex = int(s.controls.size()) - 1;
                return;
            }
            if (hint) {
                // With a hint the list is empty, so no index can be valid. Otherwise an index past
                // the end moves to the last row: index 9 with 4 rows becomes 3, and with no rows
                // it is cleared. An index still inside the list is kept as a position, not as a
                // particular control.
                s.editingIndex.reset();
            } else if (s.editingIndex && *s.editingIndex >= result.size()) {
                if (result.isEmpty())
                    s.editingIndex.reset();
                else
                    s.editingIndex = int(result.size()) - 1;
            }
            ++s.contentEpoch;
        });
    };

    // A search everywhere uses neither form nor table, so a missing selection must not block it.
    if (!everywhere) {
        if (const auto hint = listContextError(*current)) {
            // No store work is needed here, so the hint is published and the callback called
            // before this method returns.
            apply({}, hint);
            if (done)
                done(true);
            return;
        }
    }
    const FormControlListFilter filter = current->listFilter;
    const FormControlKind kind = current->kind;
    // Names, filter and origins are taken as values now, because the task runs later on the
    // executor and must not read the state.
    const std::optional<QString> form =
        current->selectedForm() ? std::optional<QString>(current->selectedForm()->formName) : std::nullopt;
    const std::optional<QString> table =
        current->selectedTable() ? std::optional<QString>(current->selectedTable()->tableName) : std::nullopt;
    const QList<FormControlOrigin> origins = current->selectedOrigins;
    run<QList<ControlRecord>>(
        [=](FormControlsRepository &store) {
            if (everywhere)
                return store.searchControlsByCommentSubstring(search);
            return store.loadControls(filter, kind, form, table, origins,
                                      search.isEmpty() ? std::nullopt : std::optional<QString>(search));
        },
        [this, seq, apply, done](QList<ControlRecord> result) {
            // A later reload (or one waiting for the typing to stop) belongs
            // to filters newer than this answer's: it publishes instead.
            if (seq != _reloadSeq || _commentTimer->isActive()) {
                // The callback is called even for a dropped answer, so an operation waiting for
                // its reload still finishes.
                if (done)
                    done(true);
                return;
            }
            apply(result, std::nullopt);
            if (done)
                done(true);
        },
        [this, seq, done](const QString &error) {
            // The failure of an overtaken reload does not replace the state, as a later request
            // now decides it; the callback still learns of the failure.
            if (seq == _reloadSeq) {
                logError(QStringLiteral("Ошибка выборки контролей"), error);
                publish(FormControlsError{error});
            }
            if (done)
                done(false);
        });
}

// ---- filters -------------------------------------------------------------

void FormControlsViewModel::setKind(FormControlKind kind)
{
    if (!ready())
        return;
    // Marks are cleared at once rather than when the new list arrives, so a delete started in
    // between cannot reach rows marked under the old filters.
    publishReady([&](FormControlsReady &s) {
        s.kind = kind;
        s.markedForDeleteIds.clear();
    });
    reloadControlsList();
}

void FormControlsViewModel::setListFilter(FormControlListFilter filter)
{
    if (!ready())
        return;
    publishReady([&](FormControlsReady &s) {
        s.listFilter = filter;
        s.markedForDeleteIds.clear();
    });
    reloadControlsList();
}

void FormControlsViewModel::selectTable(qint64 tableId)
{
    if (!ready())
        return;
    publishReady([&](FormControlsReady &s) {
        s.selectedTableId = tableId;
        s.markedForDeleteIds.clear();
    });
    reloadControlsList();
}

// Reads the new form's tables first and switches afterwards, so form, tables and selected table
// change in a single publish. Until the answer comes, the old selection stays in force.
void FormControlsViewModel::selectForm(qint64 formId)
{
    if (!ready())
        return;
    run<QList<FormControlsTableRow>>(
        [formId](FormControlsRepository &store) { return store.loadTablesForForm(formId); },
        [this, formId](QList<FormControlsTableRow> tables) {
            // A load or an error may have replaced the ready state while the tables were being
            // read.
            if (!ready())
                return;
            publishReady([&](FormControlsReady &s) {
                s.selectedFormId = formId;
                s.tables = tables;
                // A form without tables leaves the selection empty; for intraTable the reload then
                // ends in the hint to choose a form and a table.
                s.selectedTableId = tables.isEmpty() ? std::nullopt : std::optional<qint64>(tables.first().id);
                s.markedForDeleteIds.clear();
            });
            reloadControlsList();
        },
        [this](const QString &error) {
            // The state stays as it was; the failure is only logged.
            logError(QStringLiteral("Таблицы формы не загружены"), error);
        });
}

// Stores the text immediately and leaves the query to the timer. Unchanged text returns early, so
// it does not put off a reload that is already waiting.
void FormControlsViewModel::setCommentSubstring(const QString &text)
{
    const FormControlsReady *s = ready();
    if (!s || s->commentSubstring == text)
        return;
    publishReady([&](FormControlsReady &n) {
        n.commentSubstring = text;
        n.markedForDeleteIds.clear();
    });
    // While the timer runs, reloadControlsList also discards answers that arrive, since they were
    // asked for with the older text.
    _commentTimer->start();
}

void FormControlsViewModel::setCommentSearchEverywhere(bool flag)
{
    const FormControlsReady *s = ready();
    if (!s || s->commentSearchEverywhere == flag)
        return;
    // Stopped before the reload, because an answer arriving while the timer is active would be
    // discarded. Nothing is lost: the typed text is already in the state, and this reload uses it.
    _commentTimer->stop();
    publishReady([&](FormControlsReady &n) {
        n.commentSearchEverywhere = flag;
        n.markedForDeleteIds.clear();
    });
    reloadControlsList();
}

// ---- rows ----------------------------------------------------------------

void FormControlsViewModel::selectSingleMarkEditingRow(FormControlsReady &s) const
{
    // The editing row follows the marks only when exactly one is left. With rows 12 and 15 marked,
    // unmarking 15 moves editing to row 12; no marks or several leave the editing row where it is.
    if (s.markedForDeleteIds.size() != 1)
        return;
    for (int i = 0; i < s.controls.size(); ++i)
        if (s.controls[i].id == s.markedForDeleteIds.first()) {
            s.editingIndex = i;
            return;
        }
}

// Makes the clicked row both the editing row and the only mark. A draft has no id, so clicking it
// leaves the marks empty.
void FormControlsViewModel::listRowPlainClick(int index)
{
    const FormControlsReady *c = ready();
    if (!c || index < 0 || index >= c->controls.size())
        return;
    publishReady([&](FormControlsReady &s) {
        s.editingIndex = index;
        s.markedForDeleteIds.clear();
        if (s.controls[index].id)
            s.markedForDeleteIds.append(*s.controls[index].id);
    });
}

// Adds or removes one mark and keeps the others. For a draft the marks do not change, as they hold
// ids of saved controls.
void FormControlsViewModel::listRowToggleMarkClick(int index)
{
    const FormControlsReady *c = ready();
    if (!c || index < 0 || index >= c->controls.size())
        return;
    publishReady([&](FormControlsReady &s) {
        if (const auto id = s.controls[index].id) {
            if (s.markedForDeleteIds.contains(*id))
                s.markedForDeleteIds.removeAll(*id);
            else
                s.markedForDeleteIds.append(*id);
        }
        selectSingleMarkEditingRow(s);
    });
}

// Replaces the marks with the saved rows between anchor and index, both included, in list order
// whichever way the range was drawn.
void FormControlsViewModel::listRowRangeClick(int index, int anchor)
{
    const FormControlsReady *c = ready();
    if (!c || index < 0 || index >= c->controls.size())
        return;
    publishReady([&](FormControlsReady &s) {
        // The anchor may come from a longer list. With 6 rows, anchor 9 and index 2, it becomes 5
        // and rows 2 to 5 are marked. The index check above guarantees at least one row, so the
        // upper bound of the clamp is not negative.
        const int a = std::clamp(anchor, 0, int(s.controls.size()) - 1);
        const int from = std::min(a, index);
        const int to = std::max(a, index);
        s.markedForDeleteIds.clear();
        for (int i = from; i <= to; ++i)
            if (s.controls[i].id)
                s.markedForDeleteIds.append(*s.controls[i].id);
        selectSingleMarkEditingRow(s);
    });
}

void FormControlsViewModel::addNewRow()
{
    const FormControlsReady *c = ready();
    if (!c)
        return;
    // If the editing row is already an unsaved draft, it is kept and no further one is added.
    if (const ControlRecord *e = c->editingRecord(); e && !e->id)
        return;
    publishReady([&](FormControlsReady &s) {
        ControlRecord draft;
        // The draft takes its form and table from the current selection by the rules of its kind,
        // so an interForm draft starts with neither.
        const auto [form, table] = bindingStrings(s, s.kind);
        draft.formName = form;
        draft.tableName = table;
        draft.relation = QStringLiteral("=");
        // Left empty: the editor shows "Новый контроль" as a hint, so typing
        // does not append to it.
        s.controls.append(draft);
        s.editingIndex = int(s.controls.size()) - 1;
    });
}

void FormControlsViewModel::copyFromEditing(const QString &left, const QString &right, const QString &relation,
                                            const QString &cycl, const QString &comment)
{
    // Works only in the ready state, since the clipboard is part of it; elsewhere the call has no
    // effect.
    publishReady([&](FormControlsReady &s) { s.clipboard = ControlClipboard{left, right, relation, cycl, comment}; });
}

// ---- save ----------------------------------------------------------------

bool FormControlsViewModel::parenthesesBalanced(const QString &text)
{
    // Tracks the nesting level instead of comparing totals: ")(" fails at its first character,
    // when the level falls to -1, and "(()" fails at the end with 1 left over. Empty text is
    // balanced.
    int depth = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Makes the checks that need no store, so a plain mistake is reported without waiting for the
// executor. The first failure is returned, and none means the draft may go on to the full
// validation. An interForm control needs no selection.
FormControlsViewModel::Message FormControlsViewModel::validateDraft(FormControlKind kindToSave, bool formSelected,
                                                                    bool tableSelected, const QString &left,
                                                                    const QString &right, const QString &relation,
                                                                    const QString &cycl)
{
    if (!ControlValidator::allowedRelations().contains(relation))
        return QStringLiteral("Недопустимый знак сравнения.");
    if (!parenthesesBalanced(left))
        return QStringLiteral("В левом выражении нарушен баланс скобок.");
    if (!parenthesesBalanced(right))
        return QStringLiteral("В правом выражении нарушен баланс скобок.");
    if (!parenthesesBalanced(cycl))
        return QStringLiteral("В поле «Цикл» нарушен баланс скобок.");
    if (kindToSave == FormControlKind::interTable && !formSelected)
        return QStringLiteral("Для межтабличного контроля выберите форму.");
    if (kindToSave == FormControlKind::intraTable && (!formSelected || !tableSelected))
        return QStringLiteral("Для внутритабличного контроля (выражение без Ф…/Т[…]) выберите форму и таблицу в фильтре.");
    return std::nullopt;
}

// Saves in three steps: the checks here, the validator in one task, the write in a second one.
// Each step starts only if the one before succeeded, and the callback gets either the first
// message or none once the list has been reloaded.
void FormControlsViewModel::saveCurrentDraft(const QString &left, const QString &right, const QString &relation,
                                             const QString &cycl, const QString &comment, MessageCallback done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done(kNoData);
    const ControlRecord *editing = s->editingRecord();
    if (!editing)
        return done(QStringLiteral("Не выбран контроль для сохранения."));
    const bool formSelected = s->selectedForm() != nullptr;
    // The kind comes from the texts, the selection and the filter's kind together, so it can
    // differ from the kind on screen. Everything below goes by this one.
    const FormControlKind kind = FormControlsRepository::inferSaveKind(cycl, formSelected, left, right, s->kind);
    if (auto m = validateDraft(kind, formSelected, s->selectedTable() != nullptr, left, right, relation, cycl))
        return done(m);
    // Identity, origin and user come from the row being edited, the texts from the editor. An
    // empty id marks a new control and later decides between insert and update.
    ControlRecord record;
    record.id = editing->id;
    record.origin = editing->origin;
    record.userName = editing->userName;
    // Bound by the kind to save, not the one on screen: if the texts turn out to be interForm,
    // both names are left empty even with a form selected.
    std::tie(record.formName, record.tableName) = bindingStrings(*s, kind);
    record.leftExpression = left;
    record.rightExpression = right;
    record.relation = relation;
    record.cycl = cycl;
    record.comment = comment;

    // Carries the validator's refusal back as an ordinary value. It thus reaches the user as it
    // is, while an exception in the check takes the error path and is logged.
    struct Checked {
        Message message;
        bool failed = false;
    };
    run<Checked>(
        [record, kind](FormControlsRepository &store) {
            // Read from the store in the same task as the validation that uses it.
            const ControlValidationContext context = store.loadControlValidationContext();
            ControlValidator validator;
            if (!validator.validate(record, context, kind))
                return Checked{validator.lastError().value_or(QStringLiteral("Контроль не прошёл проверку.")), false};
            return Checked{};
        },
        [this, record, kind, done](Checked checked) {
            if (checked.message)
                return done(checked.message);
            // Nothing has been written yet, so if the ready state has gone in the meantime the
            // save ends here.
            if (!ready())
                return done(kNoData);
            // The list switches to the kind being saved, so that the reload after the write asks
            // for the kind this control belongs to.
            if (ready()->kind != kind)
                publishReady([&](FormControlsReady &n) {
                    n.kind = kind;
                    n.markedForDeleteIds.clear();
                });
            run<qint64>(
                [record, kind](FormControlsRepository &store) -> qint64 {
                    // Both branches return the control's id, new or existing, so one callback
                    // serves insert and update.
                    if (!record.id)
                        return store.insertControl(record, kind);
                    store.updateControl(record, kind);
                    return *record.id;
                },
                [this, isNew = !record.id, done](qint64 id) {
                    // The draft is stored now: the reload must not carry it
                    // on as an unsaved row beside the stored control.
                    if (isNew)
                        publishReady([](FormControlsReady &n) {
                            // Checked again, because another row may have become the editing row
                            // during the write; only a row without an id is taken out. Its index
                            // is cleared with it, or the reload would keep pointing at that
                            // position.
                            if (const ControlRecord *e = n.editingRecord(); e && !e->id) {
                                n.controls.removeAt(*n.editingIndex);
                                n.editingIndex.reset();
                            }
                        });
                    // The callback waits for the reload but ignores its outcome: the control is
                    // stored, so a failed list read does not turn the save into an error.
                    reloadControlsList([this, isNew, id, done](bool) {
                        if (isNew)
                            if (const FormControlsReady *r = ready())
                                for (int i = 0; i < r->controls.size(); ++i)
                                    if (r->controls[i].id == id) {
                                        // The loop has to end right after this, since publishing
                                        // overwrites the state that r looks into.
                                        publishReady([i](FormControlsReady &n) { n.editingIndex = i; });
                                        break;
                                    }
                        done(std::nullopt);
                    });
                },
                [this, done](const QString &error) {
                    logError(QStringLiteral("Ошибка сохранения контроля"), error);
                    done(error);
                });
        },
        [this, done](const QString &error) {
            logError(QStringLiteral("Ошибка проверки контроля перед сохранением"), error);
            done(QStringLiteral("Ошибка проверки контроля: ") + error);
        });
}

// ---- delete and replace --------------------------------------------------

void FormControlsViewModel::deleteMarked(MessageCallback done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done(kNoData);
    if (s->markedForDeleteIds.isEmpty())
        return done(QStringLiteral("Не отмечены записи для удаления."));
    // Copied, so the delete covers the marks as they stood at the call, whatever is clicked while
    // the task waits.
    const QList<qint64> ids = s->markedForDeleteIds;
    run<bool>([ids](FormControlsRepository &store) { store.deleteControls(ids); return true; },
              [this, done](bool) {
                  // The editing index is cleared before the reload because rows move up: after
                  // deleting row 2, the same index would mean the former row 3. Without an editing
                  // row, the reload carries no draft over either.
                  publishReady([](FormControlsReady &n) {
                      n.markedForDeleteIds.clear();
                      n.editingIndex.reset();
                  });
                  reloadControlsList([done](bool) { done(std::nullopt); });
              },
              [this, done](const QString &error) {
                  logError(QStringLiteral("Ошибка удаления контролей"), error);
                  done(error);
              });
}

// Hands the store the selected form's name alone; marks, kind, origins and the comment search play
// no part in what is deleted.
void FormControlsViewModel::deleteAllControlsForSelectedForm(MessageCallback done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done(kNoData);
    if (!s->selectedForm())
        return done(QStringLiteral("Выберите форму."));
    const QString form = s->selectedForm()->formName;
    run<int>([form](FormControlsRepository &store) { return store.deleteAllControlsForForm(form); },
             [this, done](int) {
                 // Marks and editing row may refer to controls that have just been deleted, so
                 // both go before the list is read again.
                 publishReady([](FormControlsReady &n) {
                     n.markedForDeleteIds.clear();
                     n.editingIndex.reset();
                 });
                 reloadControlsList([done](bool) { done(std::nullopt); });
             },
             [this, done](const QString &error) {
                 logError(QStringLiteral("Ошибка удаления контролей по форме"), error);
                 done(error);
             });
}

// Sends the marked ids with the search text exactly as given, untrimmed. An empty search is
// refused before the store is involved. The marks last until the reload publishes its list.
void FormControlsViewModel::replaceInMarked(const QString &replacement, ControlReplaceScope scope,
                                            const QString &search, MessageCallback done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done(kNoData);
    if (search.isEmpty())
        return done(QStringLiteral("Не задан текст для поиска."));
    if (s->markedForDeleteIds.isEmpty())
        return done(QStringLiteral("Отметьте записи чекбоксами."));
    const QList<qint64> ids = s->markedForDeleteIds;
    run<int>([=](FormControlsRepository &store) { return store.replaceInControls(ids, replacement, scope, search); },
             [this, done](int) { reloadControlsList([done](bool) { done(std::nullopt); }); },
             [this, done](const QString &error) {
                 logError(QStringLiteral("Ошибка групповой замены"), error);
                 done(error);
             });
}

// Writes new comments for controls in the current list; the map is keyed by control id. Ids absent
// from the list are skipped without a message: with comments for 4 and 9 and only 4 listed, one
// row is updated. An empty map succeeds without touching the store.
void FormControlsViewModel::replaceControlComments(const QHash<qint64, QString> &comments, MessageCallback done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done(kNoData);
    if (comments.isEmpty())
        return done(std::nullopt);
    QList<ControlRecord> rows;
    for (const ControlRecord &c : s->controls)
        if (c.id && comments.contains(*c.id)) {
            // The whole record is copied and sent with only its comment changed, because
            // updateControl takes a full record.
            ControlRecord r = c;
            r.comment = comments.value(*c.id);
            rows.append(r);
        }
    run<bool>(
        [rows](FormControlsRepository &store) {
            // The kind is worked out from each record rather than taken from the filter, since a
            // search everywhere is not limited to the filter's kind.
            for (const ControlRecord &r : rows)
                store.updateControl(r, FormControlsRepository::inferImportKind(r));
            return true;
        },
        [this, done](bool) { reloadControlsList([done](bool) { done(std::nullopt); }); },
        [this, done](const QString &error) {
            logError(QStringLiteral("Ошибка замены комментариев контролей"), error);
            done(error);
        });
}

// ---- focus ---------------------------------------------------------------

void FormControlsViewModel::focusControlBySavedId(qint64 id, MessageCallback done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done(QStringLiteral("Список контролей не готов."));
    // A control already in the list is simply clicked, which leaves all filters as they are. Only
    // when it is absent is its record read and the filters changed to suit it.
    for (int i = 0; i < s->controls.size(); ++i)
        if (s->controls[i].id == id) {
            listRowPlainClick(i);
            return done(std::nullopt);
        }
    run<std::optional<ControlRecord>>(
        [id](FormControlsRepository &store) { return store.loadSavedControlRecordById(id); },
        [this, id, done](std::optional<ControlRecord> control) {
            // A missing record is an ordinary answer, not an exception, so it is reported without
            // a log entry.
            if (!control)
                return done(QStringLiteral("Контроль #%1 не найден в базе.").arg(id));
            focusStep(id, *control, done);
        },
        [this, id, done](const QString &error) {
            logError(QStringLiteral("Ошибка чтения контроля #%1").arg(id), error);
            done(error);
        });
}

// Works out from the stored record which kind, form and table would list the control, switches to
// them, reloads, and clicks its row. Problems with the form or table are reported before any
// filter is changed.
void FormControlsViewModel::focusStep(qint64 id, const ControlRecord &control, MessageCallback done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done(QStringLiteral("Список изменился во время перехода. Повторите."));
    const FormControlKind kind = FormControlsRepository::inferImportKind(control);
    const QString formName = control.formName.value_or(QString()).trimmed();
    // Form names are compared trimmed on the record's side and without regard to case; the first
    // match is taken. An interForm control may go on without a match.
    std::optional<FormControlsFormRow> formRow;
    if (!formName.isEmpty())
        for (const FormControlsFormRow &f : s->forms)
            if (f.formName.toUpper() == formName.toUpper()) {
                formRow = f;
                break;
            }
    if (kind == FormControlKind::intraTable && !formRow)
        return done(QStringLiteral("Не удалось сопоставить форму сохранённого контроля (%1).").arg(formName));
    if (kind == FormControlKind::interTable && !formRow)
        return done(QStringLiteral("Для межтабличного контроля не найдена форма по полю записи."));
    const QString tableName = control.tableName.value_or(QString()).trimmed();
    const FormControlOrigin origin = control.origin;

    // The last step for all three kinds. It runs after further reads, so it holds its values as
    // copies and asks for the ready state again.
    const auto finish = [this, id, kind, formRow, origin, done](const QList<FormControlsTableRow> &tables,
                                                                std::optional<qint64> tableId) {
        if (!ready())
            return done(QStringLiteral("Список изменился во время перехода. Повторите."));
        publishReady([&](FormControlsReady &n) {
            n.kind = kind;
            n.listFilter = FormControlListFilter::all;
            n.tables = tables;
            // Selections the kind does not use are cleared: interForm keeps neither form nor
            // table, interTable keeps the form alone.
            n.selectedFormId = kind == FormControlKind::interForm || !formRow ? std::nullopt
                                                                              : std::optional<qint64>(formRow->id);
            n.selectedTableId = kind == FormControlKind::intraTable ? tableId : std::nullopt;
            n.markedForDeleteIds.clear();
            // The control's origin is added to those chosen instead of replacing them; without it
            // the list could leave the control out.
            if (!n.selectedOrigins.contains(origin))
                n.selectedOrigins.append(origin);
            // Clears the old position, which means nothing in the new list; the click below sets
            // it again once the row is found.
            n.editingIndex.reset();
        });
        // The reload's flag is ignored, as a failed read shows itself by leaving the error state,
        // where ready() gives null.
        reloadControlsList([this, id, kind, done](bool) {
            const FormControlsReady *r = ready();
            if (!r)
                return done(QStringLiteral("Ошибка после перезагрузки списка."));
            for (int i = 0; i < r->controls.size(); ++i)
                if (r->controls[i].id == id) {
                    listRowPlainClick(i);
                    return done(std::nullopt);
                }
            done(QStringLiteral("Контроль #%1 не попадает в список при типе=FormControlKind.%2 (проверьте данные строки "
                                "или обратитесь к разработчику).")
                     .arg(id)
                     .arg(form_control_kind::name(kind)));
        });
    };

    // An interForm control belongs to no single form, so no tables are read and the table list
    // becomes empty.
    if (kind == FormControlKind::interForm)
        return finish({}, std::nullopt);
    // The form is certain to be set here: the two checks above return for the other kinds when it
    // is not.
    const qint64 formId = formRow->id;
    // The form's tables are read twice, as the list may change between the
    // table check and the switch; both reads report their own failure.
    run<QList<FormControlsTableRow>>(
        [formId](FormControlsRepository &store) { return store.loadTablesForForm(formId); },
        [this, kind, tableName, formRow, formId, finish, done](QList<FormControlsTableRow> first) {
            std::optional<qint64> tableId;
            // Only intraTable needs a table, matched by name without regard to case. For
            // interTable the id stays empty and the read serves to fill the table list.
            if (kind == FormControlKind::intraTable) {
                for (const FormControlsTableRow &t : first)
                    if (t.tableName.toLower() == tableName.toLower()) {
                        tableId = t.id;
                        break;
                    }
                if (!tableId)
                    return done(QStringLiteral("Таблица «%1» не найдена в форме %2.").arg(tableName, formRow->formName));
            }
            if (!ready())
                return done(QStringLiteral("Список изменился во время перехода. Повторите."));
            run<QList<FormControlsTableRow>>(
                [formId](FormControlsRepository &store) { return store.loadTablesForForm(formId); },
                [finish, tableId](QList<FormControlsTableRow> tables) { finish(tables, tableId); },
                [this, done](const QString &error) {
                    logError(QStringLiteral("Загрузка таблиц при фокусе контроля"), error);
                    done(error);
                });
        },
        [this, done](const QString &error) {
            logError(QStringLiteral("Таблицы формы для фокуса контроля"), error);
            done(error);
        });
}

// ---- exchange file -------------------------------------------------------

void FormControlsViewModel::exportRecords(std::function<QList<ControlRecord>(FormControlsRepository &)> read,
                                          const QString &emptyMessage, const QString &logMessage,
                                          std::function<void(const ControlsExportContent &)> done)
{
    // Reading and encoding both take place in the task, so a large export does not hold up the
    // caller. Empty text means there was nothing to export and becomes emptyMessage instead of an
    // empty file.
    run<QString>(
        [read](FormControlsRepository &store) { return ControlsOvtCodec::encode(savedOnly(read(store))); },
        [emptyMessage, done](QString content) {
            if (content.isEmpty())
                return done({std::nullopt, emptyMessage});
            done({content, std::nullopt});
        },
        [this, logMessage, done](const QString &error) {
            logError(logMessage, error);
            done({std::nullopt, error});
        });
}

// Exports the rows already in the state, without the store, and calls the callback before
// returning. What the filters hide is not included, and a list holding just a draft counts as
// empty.
void FormControlsViewModel::exportCurrentListContent(std::function<void(const ControlsExportContent &)> done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done({std::nullopt, kNoData});
    const QList<ControlRecord> saved = savedOnly(s->controls);
    if (saved.isEmpty())
        return done({std::nullopt, QStringLiteral("Нет сохранённых записей в текущем списке.")});
    done({ControlsOvtCodec::encode(saved), std::nullopt});
}

void FormControlsViewModel::exportAllControlsForSelectedFormContent(
    std::function<void(const ControlsExportContent &)> done)
{
    const FormControlsReady *s = ready();
    if (!s)
        return done({std::nullopt, kNoData});
    if (!s->selectedForm())
        return done({std::nullopt, QStringLiteral("Выберите форму.")});
    // The name is copied out first, because the task runs after this call and must not depend on
    // the selection of that moment.
    const QString form = s->selectedForm()->formName;
    exportRecords([form](FormControlsRepository &store) { return store.loadAllControlsForForm(form); },
                  QStringLiteral("Нет сохранённых записей для этой формы."),
                  QStringLiteral("Ошибка выгрузки контролей по форме"), done);
}

// Needs no ready state, unlike the other two exports, because it uses neither the list nor a
// selection.
void FormControlsViewModel::exportEntireControlsTableContent(std::function<void(const ControlsExportContent &)> done)
{
    exportRecords([](FormControlsRepository &store) { return store.loadEntireControlsTable(); },
                  QStringLiteral("В таблице контролей нет записей."),
                  QStringLiteral("Ошибка полной выгрузки контролей"), done);
}

// Imports in one task and then reloads the list. Every failure reaches the callback as a result
// with its error set, whether the importer reported it or an exception ended the task.
void FormControlsViewModel::importControlsFromBytes(const QByteArray &bytes, const std::optional<QString> &directory,
                                                    ControlsImportMode mode,
                                                    std::function<void(const ControlsImportResult &)> done)
{
    if (!ready()) {
        ControlsImportResult r;
        r.error = kNoData;
        return done(r);
    }
    run<ControlsImportResult>(
        [bytes, directory, mode](FormControlsRepository &store) {
            return ControlsOvtFileImporter(store).importFromBytes(bytes, directory, mode);
        },
        [this, done](ControlsImportResult result) {
            // With an error reported, the result goes straight to the callback and the list is not
            // read again.
            if (result.error)
                return done(result);
            // The callback gets the import's own result after the reload, even if the reload
            // failed.
            reloadControlsList([result, done](bool) { done(result); });
        },
        [done](const QString &error) {
            ControlsImportResult r;
            r.error = error;
            done(r);
        });
}
