/*
 * Searches stored controls by a text in their comments, generates fresh comments for them and
 * lists both versions, so that the stored ones can be replaced. runCheck() fills _rows from the
 * search and the job; _filtered holds indexes into _rows, and a page is a slice of _filtered.
 * Changes to the rows, the page or the selection end in rebuildList(), which makes the row widgets
 * anew. Clicks address a row by its position on the page, saves by its control id, since positions
 * shift when the filter is applied again. settled() is emitted once an asynchronous step has been
 * shown.
 */
#include "features/form_controls/presentation/control_comment_review_screen.h"

#include "core/async/ui_async.h"
#include "features/form_controls/domain/control_comment_generator.h"
#include "features/form_controls/presentation/control_comment_job.h"
#include "features/form_controls/presentation/control_record_edit_dialog.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/logging/app_logger.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("CommentReview");

// Missing, empty and blank text all come out as a dash, so a scope label keeps its shape: a form "
// 12 " with no table gives "12 · —" after the kind.
QString trimmedOrDash(const std::optional<QString> &text)
{
    const QString t = text.value_or(QString()).trimmed();
    return t.isEmpty() ? QStringLiteral("—") : t;
}

// One row of the list: three lines, and the row's buttons while selected.
class ReviewRowFrame : public QFrame {
public:
    ReviewRowFrame(ControlCommentReviewScreen *screen, int index, QWidget *parent)
        : QFrame(parent), _screen(screen), _index(index)
    {
    }

protected:
    // clickRow() rebuilds the list and so schedules this very frame for deletion; nothing of the
    // frame is used after the call. Clicks are ignored during a run, as the rows and their
    // positions may change under it.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && !_screen->isRunning())
            _screen->clickRow(_index, e->modifiers());
    }
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (!_screen->isRunning())
            _screen->openDetails(_index);
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        if (_screen->isRunning())
            return;
        // The menu runs its own event loop, in which the list can be rebuilt or the screen closed.
        // What is needed afterwards is therefore copied to locals, and the screen is held through
        // a guarded pointer.
        QPointer<ControlCommentReviewScreen> screen(_screen);
        const int index = _index;
        // Must come before the selection is read below: it may move the selection to this row, and
        // the caption counts the selected rows.
        const QString text = _screen->rowMenuText(index);
        const auto rows = _screen->pageRows();
        if (index >= rows.size())
            return;
        // A copy, because the pointers from pageRows() lead into the screen's list and may not
        // outlast the menu.
        const CommentReviewRow row = *rows[index];
        QMenu menu;
        QAction *item = menu.addAction(text);
        bool enabled = row.canReplace();
        // With a selection the entry acts on all of it, so one replaceable row among the selected
        // is enough to enable it; replaceSelection() leaves the others out.
        if (_screen->selection().size() >= 1 && !_screen->selection().isEmpty()) {
            enabled = false;
            for (const auto &r : _screen->rows())
                if (r.control.id && _screen->selection().contains(*r.control.id) && r.canReplace())
                    enabled = true;
        }
        item->setEnabled(enabled);
        // The screen is checked after the menu closes and before its first use, since it may have
        // been destroyed meanwhile.
        if (menu.exec(e->globalPos()) != item || !screen)
            return;
        if (screen->selection().size() < 2) {
            if (row.control.id)
                screen->replaceRow(*row.control.id);
        } else {
            screen->replaceSelection();
        }
    }

private:
    ControlCommentReviewScreen *_screen;
    int _index;
};

} // namespace

// A row with no generated text, or with an error, counts as a mismatch, so that failed generations
// stay visible under the mismatch filter instead of passing as equal. Otherwise the generator's
// own audit comparison decides, not plain string equality.
bool CommentReviewRow::computeMismatch(const QString &stored, const std::optional<QString> &generated,
                                       const std::optional<QString> &error)
{
    if (!generated || error)
        return true;
    return !ControlCommentGenerator::commentsMatchForAudit(stored, *generated);
}

// The label names only what the kind leaves open: both form and table within a table, the form
// between tables, and neither between forms. For example, form "12" and table "3" within one table
// give "Внутритабл. · 12 · 3".
QString CommentReviewRow::computeScopeLabel(const ControlRecord &c)
{
    switch (ControlCommandsViewModel::kindOf(c)) {
    case FormControlKind::interForm: return QStringLiteral("Межформенный");
    case FormControlKind::interTable: return QStringLiteral("Межтабл. · ") + trimmedOrDash(c.formName);
    case FormControlKind::intraTable:
        return QStringLiteral("Внутритабл. · ") + trimmedOrDash(c.formName) + QStringLiteral(" · ")
            + trimmedOrDash(c.tableName);
    }
    return {};
}

// To be called after each change of the control, the generated text or the error, since mismatch
// is a stored result that the filter, the counter and the row colour read.
void CommentReviewRow::refreshMismatch()
{
    mismatch = computeMismatch(control.comment, generated, error);
}

void CommentReviewRow::refreshScope()
{
    scope = computeScopeLabel(control);
}

ControlCommentReviewScreen::ControlCommentReviewScreen(FormControlsScreenServices services, QWidget *parent)
    : QWidget(parent), _services(services.forWidgets())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *bar = new OrvantaBreadcrumbBar(this);
    bar->setTitle(QStringLiteral("Сверка комментариев"));
    bar->setOnBack([this] {
        if (_services.goBack)
            _services.goBack();
    });
    bar->setOnHome([this] {
        if (_services.goHome)
            _services.goHome();
    });
    layout->addWidget(bar);

    auto *tools = new QHBoxLayout;
    _search = new QLineEdit(QStringLiteral("2026"), this);
    _search->setPlaceholderText(QStringLiteral("Подстрока в комментарии"));
    _check = new QPushButton(QStringLiteral("Проверить"), this);
    _only = new QCheckBox(QStringLiteral("Выводить только расхождения"), this);
    _only->setChecked(true);
    tools->addWidget(_search, 1);
    tools->addWidget(_check);
    tools->addWidget(_only);
    layout->addLayout(tools);
    connect(_search, &QLineEdit::returnPressed, this, [this] {
        if (!_running)
            runCheck();
    });
    connect(_check, &QPushButton::clicked, this, &ControlCommentReviewScreen::runCheck);
    // Connected to clicked, not toggled: setOnlyMismatches() sets the check box itself, and
    // toggled would then call it a second time.
    connect(_only, &QCheckBox::clicked, this, &ControlCommentReviewScreen::setOnlyMismatches);

    _status = new QLabel(this);
    _status->setWordWrap(true);
    layout->addWidget(_status);

    _pager = new QWidget(this);
    auto *pager = new QHBoxLayout(_pager);
    pager->setContentsMargins(0, 0, 0, 0);
    _prev = new QPushButton(QStringLiteral("← Пред"), _pager);
    _pageLabel = new QLabel(_pager);
    _next = new QPushButton(QStringLiteral("След →"), _pager);
    _replacePage = new QPushButton(QStringLiteral("Заменить все из этой страницы"), _pager);
    pager->addWidget(_prev);
    pager->addWidget(_pageLabel);
    pager->addWidget(_next);
    pager->addStretch(1);
    pager->addWidget(_replacePage);
    layout->addWidget(_pager);
    connect(_prev, &QPushButton::clicked, this, [this] { goToPage(_page - 1); });
    connect(_next, &QPushButton::clicked, this, [this] { goToPage(_page + 1); });
    connect(_replacePage, &QPushButton::clicked, this, &ControlCommentReviewScreen::replacePage);

    // The list area: a message or the rows, never both. Whichever shows
    // takes the free height, so the rows above keep their places at the top.
    _message = new QLabel(this);
    _message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _message->setContentsMargins(0, 12, 0, 0);
    layout->addWidget(_message, 1);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    layout->addWidget(_scroll, 1);
    // Comes last, because it writes to the pager, the message and the scroll area made above.
    rebuildList();
}

// Asks a running job to stop at the next control. The job is a child of the screen and is deleted
// after this body, by the QObject base.
ControlCommentReviewScreen::~ControlCommentReviewScreen()
{
    if (_job)
        _job->cancel();
}

// Rounds up and never goes below one, so an empty list still has a valid page 0. If kPageSize were
// 50, 101 rows would give (101 + 49) / 50 = 3 pages, and 0 rows would give 0, raised to 1.
int ControlCommentReviewScreen::pageCount() const
{
    return std::max(1, int((_filtered.size() + kPageSize - 1) / kPageSize));
}

// The pointers lead into _rows and hold only until that list is changed; callers that wait for a
// dialog or a save copy the record or its id first. The last page may be shorter than kPageSize.
QList<const CommentReviewRow *> ControlCommentReviewScreen::pageRows() const
{
    QList<const CommentReviewRow *> out;
    for (int i = _page * kPageSize; i < _filtered.size() && i < (_page + 1) * kPageSize; ++i)
        out.append(&_rows[_filtered[i]]);
    return out;
}

QString ControlCommentReviewScreen::statusText() const
{
    return _statusText.value_or(QString());
}

// Counts from one for the reader. If kPageSize were 50, page index 1 of 70 filtered rows would
// start at 51 and end at min(70, 50 + 20) = 70, shown as "Стр. 2 / 2  (51–70 из 70)".
QString ControlCommentReviewScreen::pageText() const
{
    const int first = _page * kPageSize + 1;
    const int last = std::min(int(_filtered.size()), _page * kPageSize + int(pageRows().size()));
    return QStringLiteral("Стр. %1 / %2  (%3–%4 из %5)").arg(_page + 1).arg(pageCount()).arg(first).arg(last).arg(_filtered.size());
}

bool ControlCommentReviewScreen::pagerShown() const
{
    return _ready && !_filtered.isEmpty();
}

// The order of the tests matters: a check empties _rows first and so shows the progress message,
// while a page replacement also counts as running but has rows and keeps them in view. An empty
// result tells rebuildList() to show the rows.
QString ControlCommentReviewScreen::listMessage() const
{
    if (_running && _rows.isEmpty())
        return QStringLiteral("Идёт проверка…");
    if (_rows.isEmpty())
        return QStringLiteral("Введите подстроку и нажмите «Проверить»");
    if (!_ready)
        return QStringLiteral("Список готов, отрисовка…");
    if (_filtered.isEmpty())
        return QStringLiteral("Расхождений нет");
    return QString();
}

void ControlCommentReviewScreen::notice(const QString &text)
{
    OrvantaNotice::show(this, text);
}

// Rebuilds the list as well, because the buttons in the rows and the pager take their enabled
// state from _running only when they are made or updated there.
void ControlCommentReviewScreen::setRunning(bool running)
{
    _running = running;
    _check->setText(running ? QStringLiteral("Проверка…") : QStringLiteral("Проверить"));
    _check->setEnabled(!running);
    _search->setEnabled(!running);
    _only->setEnabled(!running);
    rebuildList();
}

void ControlCommentReviewScreen::refreshStatus()
{
    // With no rows and no finished check the text is left as it is, so that "Поиск…" survives a
    // call from runCheck(), and a text reset after a failure hides the label.
    if (!_rows.isEmpty() || _ready)
        _statusText = QStringLiteral("Найдено: %1, расхождений: %2, стр. %3/%4 (%5 в фильтре)")
                          .arg(_found)
                          .arg(_mismatching)
                          .arg(_page + 1)
                          .arg(pageCount())
                          .arg(_filtered.size());
    _status->setText(statusText());
    _status->setVisible(_statusText.has_value());
}

// Only recomputes the indexes and the page; callers redraw afterwards. Without a reset the page is
// pulled back when it has vanished: on page index 2 of three, if the last page's only row now
// matches and drops out, two pages remain and min(2, 1) gives index 1.
void ControlCommentReviewScreen::rebuildFilteredRows(bool resetPage)
{
    _filtered.clear();
    for (int i = 0; i < _rows.size(); ++i)
        if (!_onlyMismatches || _rows[i].mismatch)
            _filtered.append(i);
    if (resetPage)
        _page = 0;
    else
        _page = std::min(_page, pageCount() - 1);
}

void ControlCommentReviewScreen::runCheck()
{
    if (_running)
        return;
    const QString text = _search->text().trimmed();
    if (text.isEmpty())
        return notice(QStringLiteral("Введите подстроку для поиска в комментарии"));
    const auto year = _services.reportYear ? _services.reportYear() : std::nullopt;
    if (!year)
        return notice(QStringLiteral("Не определён отчётный год сессии"));
    // Old results go before the search starts, so a failure leaves an empty list rather than rows
    // of the previous search. The selection and anchor refer to those rows and go with them.
    _rows.clear();
    _filtered.clear();
    _page = 0;
    _ready = false;
    _found = 0;
    _mismatching = 0;
    _selection.clear();
    _anchor = 0;
    _statusText = QStringLiteral("Поиск…");
    setRunning(true);
    refreshStatus();
    _status->setText(QStringLiteral("Поиск…"));
    AppLogger::instance().info(QStringLiteral("Сверка: старт поиска commentContains=\"%1\"").arg(text), kTag);
    auto watch = std::make_shared<QElapsedTimer>();
    watch->start();
    // The year is fixed here for the whole run, so the comments are generated for the year in
    // which the check was started.
    const int y = *year;
    QPointer<ControlCommentReviewScreen> self(this);
    // Shared by the search and the generation. The error is logged even when the screen is gone,
    // and the screen is touched only if it still exists. Since _rows was emptied at the start,
    // refreshStatus() then hides the status line.
    const auto fail = [self](const QString &error) {
        AppLogger::instance().error(QStringLiteral("Сверка: сбой"), kTag, error);
        if (!self)
            return;
        self->_statusText.reset();
        self->setRunning(false);
        self->refreshStatus();
        self->notice(error);
        emit self->settled();
    };
    orvanta::async::whenDone(
        _services.commands->searchByComment(text), this,
        [this, watch, y, fail](QList<ControlRecord> found) {
            AppLogger::instance().info(
                QStringLiteral("Сверка: найдено %1 за %2 мс").arg(found.size()).arg(watch->elapsed()), kTag);
            _statusText = QStringLiteral("Генерация комментариев (0/%1)…").arg(found.size());
            _status->setText(*_statusText);
            QList<ControlCommentJobItem> items;
            for (const ControlRecord &c : found)
                items.append({c, c.formName, c.tableName, ControlCommandsViewModel::kindOf(c)});
            // The job is made at the first check and reused by later ones.
            if (!_job) {
                _job = new ControlCommentJob(_services.commands, this);
                _job->setLogTag(kTag);
            }
            // Drops the connections of the previous check; otherwise its handlers would run again,
            // with the old search result and timer, each time the reused job reports.
            _job->disconnect(this);
            _progress = new QProgressDialog(QStringLiteral("Генерация комментариев…"), QStringLiteral("Остановить"), 0,
                                            int(found.size()), this);
            _progress->setWindowTitle(QStringLiteral("Сверка комментариев"));
            _progress->setMinimumDuration(300);
            // Reaching the last control must neither close nor reset the dialog, because the job's
            // result is still to come; closeProgress() removes it when the job finishes or fails.
            _progress->setAutoClose(false);
            _progress->setAutoReset(false);
            connect(_progress, &QProgressDialog::canceled, _job, &ControlCommentJob::cancel);
            connect(_job, &ControlCommentJob::progress, this, [this](int n, int total, qint64 id) {
                _statusText = QStringLiteral("Генерация %1/%2… (id=%3)").arg(n).arg(total).arg(id);
                _status->setText(*_statusText);
                // The dialog may already be gone, as progress calls are queued separately from the
                // job's result.
                if (_progress) {
                    _progress->setValue(n);
                    _progress->setLabelText(*_statusText);
                }
            });
            // Clears the pointer at once although the dialog is deleted later, so that a late
            // progress call finds no dialog to update.
            const auto closeProgress = [this] {
                if (_progress) {
                    _progress->deleteLater();
                    _progress = nullptr;
                }
            };
            connect(_job, &ControlCommentJob::failed, this, [closeProgress, fail](const QString &error) {
                closeProgress();
                fail(error);
            });
            connect(_job, &ControlCommentJob::finished, this,
                    [this, found, watch, closeProgress](const QList<ControlCommentJobResult> &results, bool) {
                        closeProgress();
                        QList<CommentReviewRow> rows;
                        int mismatching = 0;
                        // Results pair with the found controls by position. A stopped run returns
                        // fewer of them, and controls without a result are left out: 100 found and
                        // 40 done give 40 rows, and _found becomes 40.
                        for (int i = 0; i < results.size(); ++i) {
                            CommentReviewRow row;
                            row.control = found[i];
                            row.generated = results[i].generated;
                            row.error = results[i].error;
                            row.refreshMismatch();
                            row.refreshScope();
                            mismatching += row.mismatch ? 1 : 0;
                            rows.append(row);
                        }
                        AppLogger::instance().info(
                            QStringLiteral("Сверка: конец %1 записей, расхождений=%2, всего %3 мс — подготовка фильтра")
                                .arg(rows.size())
                                .arg(mismatching)
                                .arg(watch->elapsed()),
                            kTag);
                        _rows = rows;
                        _found = int(rows.size());
                        _mismatching = mismatching;
                        // Needs the new _rows and comes before the status text, which reports the
                        // size of the filter.
                        rebuildFilteredRows(true);
                        // The rows are held back for one turn of the event loop, so that the "list
                        // ready" message can be shown before the row widgets are built. Until then
                        // listMessage() returns that message and the pager stays hidden.
                        _ready = false;
                        _statusText = QStringLiteral("Найдено: %1, расхождений: %2 (фильтр: %3). Открытие списка…")
                                          .arg(_found)
                                          .arg(_mismatching)
                                          .arg(_filtered.size());
                        _status->setText(*_statusText);
                        setRunning(false);
                        AppLogger::instance().info(QStringLiteral("Сверка: статус обновлён, список — через кадр"), kTag);
                        QPointer<ControlCommentReviewScreen> guard(this);
                        QTimer::singleShot(0, this, [guard] {
                            if (!guard)
                                return;
                            // Set before the two calls below, since both the message and the pager
                            // depend on it.
                            guard->_ready = true;
                            guard->refreshStatus();
                            guard->rebuildList();
                            AppLogger::instance().info(QStringLiteral("Сверка: стр. %1/%2, строк на странице %3")
                                                           .arg(guard->_page + 1)
                                                           .arg(guard->pageCount())
                                                           .arg(guard->pageRows().size()),
                                                       kTag);
                            emit guard->settled();
                        });
                    });
            _job->start(items, y);
        },
        fail);
}

// Also usable from code, hence the check box is set here too. The filter changes which row stands
// at which position, so the page, the selection and the anchor start over.
void ControlCommentReviewScreen::setOnlyMismatches(bool on)
{
    _onlyMismatches = on;
    _only->setChecked(on);
    rebuildFilteredRows(true);
    _selection.clear();
    _anchor = 0;
    if (!_rows.isEmpty())
        refreshStatus();
    rebuildList();
}

void ControlCommentReviewScreen::goToPage(int page)
{
    // Out-of-range pages are clamped, so callers may pass the current page plus or minus one
    // without a test.
    _page = std::clamp(page, 0, pageCount() - 1);
    _selection.clear();
    // The anchor is a position on the page, which would point at an unrelated row after turning
    // it.
    _anchor = 0;
    refreshStatus();
    rebuildList();
}

// Keeps the selection as control ids and the anchor as a position on the page. Rows without an id
// can't be selected. The index is checked because it comes from a widget built for an earlier
// state of the list.
void ControlCommentReviewScreen::clickRow(int index, Qt::KeyboardModifiers modifiers)
{
    const auto rows = pageRows();
    if (index < 0 || index >= rows.size())
        return;
    // A range replaces the selection and leaves the anchor where it is, so it can be drawn again
    // from the same start: with the anchor at 2, Shift on 5 selects 2 to 5, and Shift on 0 then
    // selects 0 to 2.
    if (modifiers & Qt::ShiftModifier) {
        const int a = std::clamp(_anchor, 0, int(rows.size()) - 1);
        _selection.clear();
        for (int i = std::min(a, index); i <= std::max(a, index); ++i)
            if (rows[i]->control.id)
                _selection.append(*rows[i]->control.id);
    } else if (modifiers & Qt::ControlModifier) {
        // Toggles one row and keeps the others; the row becomes the start of a later range even
        // when it was just deselected.
        const auto id = rows[index]->control.id;
        if (!id)
            return;
        if (_selection.contains(*id))
            _selection.removeAll(*id);
        else
            _selection.append(*id);
        _anchor = index;
    } else {
        _selection.clear();
        if (const auto id = rows[index]->control.id)
            _selection.append(*id);
        _anchor = index;
    }
    rebuildList();
}

// Not a plain getter: opening the menu on a row outside the selection makes that row the selection
// and rebuilds the list, while a row inside it leaves the selection whole. With three rows
// selected the caption is "Заменить (3)".
QString ControlCommentReviewScreen::rowMenuText(int index)
{
    const auto rows = pageRows();
    if (index >= 0 && index < rows.size()) {
        const auto id = rows[index]->control.id;
        if (id && !_selection.contains(*id)) {
            _selection = {*id};
            _anchor = index;
            rebuildList();
        }
    }
    return _selection.size() < 2 ? QStringLiteral("Заменить") : QStringLiteral("Заменить (%1)").arg(_selection.size());
}

// Saves the generated comment in place of the stored one. done is called on every path, also when
// there is nothing to replace or the save fails, because the callers that work through several
// rows start the next save from it.
void ControlCommentReviewScreen::replaceRow(qint64 id, std::function<void()> done)
{
    int at = -1;
    // A row without an id never equals the number, so it can't be picked here.
    for (int i = 0; i < _rows.size(); ++i)
        if (_rows[i].control.id == id)
            at = i;
    if (at < 0 || !_rows[at].canReplace()) {
        if (done)
            done();
        return;
    }
    // The record is copied and only the copy gets the new comment; the row itself changes once the
    // save has succeeded, so a failure leaves the list as it was.
    const ControlRecord control = _rows[at].control;
    ControlRecord changed = control;
    changed.comment = *_rows[at].generated;
    const FormControlKind kind = ControlCommandsViewModel::kindOf(control);
    orvanta::async::whenDone(
        _services.commands->updateControl(changed, kind), this,
        [this, id, done](ControlRecord saved) {
            // The row is looked up again by id, since the list may have changed while the save was
            // under way. It takes the record as the store returned it, not as it was sent.
            for (CommentReviewRow &row : _rows)
                if (row.control.id == id) {
                    const bool before = row.mismatch;
                    row.control = saved;
                    row.refreshMismatch();
                    if (!row.mismatch) {
                        _selection.removeAll(id);
                        // The counter goes down only when the row turns from mismatching to
                        // matching, so replacing a row that already matched doesn't count twice.
                        if (before)
                            _mismatching = std::clamp(_mismatching - 1, 0, _found);
                    }
                }
            // Keeps the reader on the same page where possible; under the mismatch filter a row
            // that now matches disappears.
            rebuildFilteredRows(false);
            refreshStatus();
            rebuildList();
            if (done)
                done();
            emit settled();
        },
        [this, done](const QString &error) {
            notice(error);
            if (done)
                done();
            emit settled();
        });
}

// Collects the ids first, because each successful save removes its id from _selection. The saves
// then run one after another, each started by the answer to the one before, and a failed one
// doesn't stop the rest.
void ControlCommentReviewScreen::replaceSelection()
{
    QList<qint64> ids;
    for (qint64 id : _selection)
        for (const auto &row : _rows)
            if (row.control.id == id && row.canReplace())
                ids.append(id);
    QPointer<ControlCommentReviewScreen> self(this);
    auto next = std::make_shared<std::function<void(int)>>();
    // Held only weakly by itself, as in replacePage.
    const std::weak_ptr<std::function<void(int)>> step = next;
    *next = [self, ids, step](int i) {
        const auto next = step.lock();
        // Ends the chain after the last id, for an empty list, or when the screen has been closed
        // between two saves.
        if (!self || !next || i >= ids.size())
            return;
        self->replaceRow(ids[i], [next, i] { (*next)(i + 1); });
    };
    (*next)(0);
}

// Replaces the replaceable rows of the current page one after another and reports the total at the
// end. The ids are taken beforehand, as rows that come to match may leave the filter and pull rows
// of the next page onto this one.
void ControlCommentReviewScreen::replacePage()
{
    QList<qint64> ids;
    for (const CommentReviewRow *row : pageRows())
        if (row->canReplace())
            ids.append(*row->control.id);
    if (ids.isEmpty())
        return;
    // Locks the controls and the row buttons until the chain ends.
    setRunning(true);
    QPointer<ControlCommentReviewScreen> self(this);
    auto replaced = std::make_shared<int>(0);
    auto failed = std::make_shared<int>(0);
    auto next = std::make_shared<std::function<void(int)>>();
    // The starting point for the final report, which derives the number of successes from the fall
    // of the mismatch counter.
    const int before = _mismatching;
    // The step holds itself only weakly: each pending save's continuation
    // keeps it alive, so the chain is freed once the last save has answered.
    const std::weak_ptr<std::function<void(int)>> step = next;
    *next = [self, ids, step, replaced, before](int i) {
        const auto next = step.lock();
        if (!self || !next)
            return;
        if (i >= ids.size()) {
            self->setRunning(false);
            // Only the rows whose save went through count.
            const int done = std::max(0, before - self->_mismatching);
            // For example, with 10 mismatches before, 5 ids and 7 mismatches left, 10 - 7 = 3 are
            // reported as replaced and 5 - 3 = 2 as missed.
            const int missed = int(ids.size()) - done;
            QString text = QStringLiteral("Заменено: %1").arg(done);
            if (missed > 0)
                text += QStringLiteral(", не удалось: %1").arg(missed);
            self->notice(text);
            emit self->settled();
            return;
        }
        // The continuation owns the step, which is what keeps it alive until this save has
        // answered.
        self->replaceRow(ids[i], [next, i] { (*next)(i + 1); });
    };
    (*next)(0);
}

// Opens the edit dialog for a row and, if the control was saved, brings the row up to date. The
// comment is generated anew because the edit may have changed the sides, the form or the table it
// is made from.
void ControlCommentReviewScreen::openDetails(int index)
{
    const auto rows = pageRows();
    if (index < 0 || index >= rows.size())
        return;
    const ControlRecord control = rows[index]->control;
    const auto saved = showControlRecordEditDialog(this, control, _services);
    if (!saved)
        return;
    const auto year = _services.reportYear ? _services.reportYear() : std::nullopt;
    // Shared by three outcomes: a new text, an error, or no year to generate for. In the last case
    // regenerated is false and the row keeps its earlier text, compared with the edited comment.
    const auto apply = [this, saved](std::optional<QString> generated, std::optional<QString> error, bool regenerated) {
        for (CommentReviewRow &row : _rows)
            if (row.control.id == saved->id) {
                row.control = *saved;
                if (regenerated) {
                    row.generated = generated;
                    row.error = error;
                }
                row.refreshMismatch();
                row.refreshScope();
                if (saved->id && !row.mismatch)
                    _selection.removeAll(*saved->id);
            }
        // Counted afresh rather than adjusted by one, because an edit can turn a row either way.
        _mismatching = 0;
        for (const auto &row : _rows)
            _mismatching += row.mismatch ? 1 : 0;
        rebuildFilteredRows(false);
        refreshStatus();
        rebuildList();
        emit settled();
    };
    if (!year)
        return apply(std::nullopt, std::nullopt, false);
    // The saved record is used, not the one the dialog was opened with, so the kind and sides
    // match what is now stored.
    const ControlRecord c = *saved;
    const int y = *year;
    orvanta::async::whenDone(
        _services.commands->generateComment(c.formName, c.tableName, ControlCommandsViewModel::kindOf(c),
                                            c.leftExpression, c.relation, c.rightExpression, c.cycl, c.comment, y),
        this, [apply](QString text) { apply(text, std::nullopt, true); },
        [apply](const QString &error) { apply(std::nullopt, error, true); });
}

// Brings the whole list area in line with the current state. All row widgets are replaced, so the
// positions their handlers captured agree with the page just built.
void ControlCommentReviewScreen::rebuildList()
{
    const QString message = listMessage();
    _message->setText(message);
    _message->setVisible(!message.isEmpty());
    const bool pager = pagerShown();
    _pager->setVisible(pager);
    _pageLabel->setText(pageText());
    _prev->setEnabled(!_running && _page > 0);
    _next->setEnabled(!_running && _page < pageCount() - 1);
    bool anyReplace = false;
    for (const auto *row : pageRows())
        anyReplace = anyReplace || row->canReplace();
    _replacePage->setEnabled(!_running && anyReplace);

    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    if (message.isEmpty()) {
        const auto rows = pageRows();
        for (int i = 0; i < rows.size(); ++i) {
            const CommentReviewRow &row = *rows[i];
            auto *frame = new ReviewRowFrame(this, i, host);
            frame->setFrameShape(QFrame::StyledPanel);
            frame->setFixedHeight(64);
            const bool selected = row.control.id && _selection.contains(*row.control.id);
            QPalette pal = frame->palette();
            // Selection wins over mismatch: a selected row gets the highlight colour at a quarter
            // of full strength, a mismatching one a faint red, and the others plain white.
            QColor bg = selected ? pal.color(QPalette::Highlight) : (row.mismatch ? QColor(0xB00020) : QColor(Qt::white));
            bg.setAlphaF(selected ? 0.25 : (row.mismatch ? 0.08 : 1.0));
            frame->setAutoFillBackground(true);
            pal.setColor(QPalette::Window, bg);
            frame->setPalette(pal);
            auto *line = new QHBoxLayout(frame);
            line->setContentsMargins(6, 2, 6, 2);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            const QString id = row.control.id ? QString::number(*row.control.id) : QStringLiteral("—");
            const QStringList lines = {
                QStringLiteral("#") + id + QStringLiteral("  ") + row.scope,
                QStringLiteral("Было: ") + (row.control.comment.isEmpty() ? QStringLiteral("(пусто)") : row.control.comment),
                row.error ? QStringLiteral("Сген.: ошибка — ") + *row.error
                          : QStringLiteral("Сген.: ") + row.generated.value_or(QStringLiteral("—"))};
            for (const QString &l : lines) {
                auto *label = new QLabel(frame);
                // The line is cut at 900 pixels, and the tool tip carries the full text.
                label->setText(label->fontMetrics().elidedText(l, Qt::ElideRight, 900));
                label->setToolTip(l);
                // Lets clicks on the text reach the frame, which handles selection, details and
                // the menu.
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                texts->addWidget(label);
            }
            line->addLayout(texts, 1);
            if (selected) {
                if (row.canReplace()) {
                    auto *replace = new QPushButton(QStringLiteral("Заменить"), frame);
                    replace->setEnabled(!_running);
                    // The id is present here, because a row counts as selected only when it has
                    // one. The handler keeps the id rather than the position, as replaceRow()
                    // expects.
                    const qint64 rid = *row.control.id;
                    connect(replace, &QPushButton::clicked, this, [this, rid] { replaceRow(rid); });
                    line->addWidget(replace);
                }
                auto *details = new QPushButton(QStringLiteral("Подробнее"), frame);
                details->setEnabled(!_running);
                connect(details, &QPushButton::clicked, this, [this, i] { openDetails(i); });
                line->addWidget(details);
            }
            layout->addWidget(frame);
        }
    }
    // Takes the spare height, so that a short page stays at the top.
    layout->addStretch(1);
    // The rows being replaced may be the ones whose click or menu is still
    // on the stack: they go after this event, not now.
    if (QWidget *old = _scroll->takeWidget())
        old->deleteLater();
    // The old widget has to be taken out before this call, since setWidget() would delete it at
    // once.
    _scroll->setWidget(host);
    _listHost = host;
    _scroll->setVisible(message.isEmpty());
}
