/*
 * Builds the page for the control rules and carries its buttons' commands to the view model and
 * the editor, turning results into notices. State flows one way: the view model signals a change,
 * and onStateChanged picks a stack page and pushes the ready state into the filter bar, list,
 * editor and side panels. The comment audit runs a background job and keeps its findings in
 * _mismatches, which the list shows in admin mode and the replace commands write back. Callbacks
 * given to the view model hold the screen through a QPointer, since a result may come after the
 * screen is gone.
 */
#include "features/form_controls/presentation/form_controls_screen.h"

#include "shared/presentation/font_scale.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/form_controls/domain/cached_control_comment_lookup.h"
#include "features/form_controls/domain/control_comment_generator.h"
#include "features/form_controls/presentation/bulk_replace_in_marked_panel.h"
#include "features/form_controls/presentation/comment_audit_panel.h"
#include "features/form_controls/presentation/control_comment_job.h"
#include "features/form_controls/presentation/control_editor.h"
#include "features/form_controls/presentation/control_record_edit_dialog.h"
#include "features/form_controls/presentation/form_controls_dense_list.h"
#include "features/form_controls/presentation/form_controls_filter_bar.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/export/export_file_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A new control's comment starts empty; this is only its hint.
const QString kNewControlHint = QStringLiteral("Новый контроль");

} // namespace

// The widgets must all exist before the first refreshAdminParts and onStateChanged, because both
// use the editor, list and panels without null checks. That is why the signal is connected and the
// state drawn at the very end.
FormControlsScreen::FormControlsScreen(std::shared_ptr<FormControlsViewModel> viewModel,
                                       FormControlsScreenServices services, QWidget *parent)
    : QWidget(parent), _viewModel(std::move(viewModel)), _services(services.forWidgets())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *bar = new OrvantaBreadcrumbBar(this);
    bar->setTitle(QStringLiteral("Контроли"));
    bar->setWindowLocation(QStringLiteral("Контроли"));
    // The navigation services are optional. Calling an empty std::function throws, so each is
    // tested first.
    bar->setOnBack([this] {
        if (_services.goBack)
            _services.goBack();
    });
    bar->setOnHome([this] {
        if (_services.goHome)
            _services.goHome();
    });
    auto *refresh = new QToolButton(bar);
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setToolTip(QStringLiteral("Обновить"));
    connect(refresh, &QToolButton::clicked, this, [this] { _viewModel->load(); });
    auto *syntax = new QToolButton(bar);
    syntax->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    syntax->setToolTip(QStringLiteral("Синтаксис выражений"));
    connect(syntax, &QToolButton::clicked, this, &FormControlsScreen::showSyntaxDialog);
    bar->addTrailing(refresh);
    bar->addTrailing(syntax);
    layout->addWidget(bar);

    _stack = new QStackedWidget(this);
    auto *loading = new QWidget(_stack);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *busy = new QProgressBar(loading);
    // A range of 0 to 0 makes the bar show endless activity instead of a percentage.
    busy->setRange(0, 0);
    busy->setMaximumWidth(240);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    _errorLabel = new QLabel(_stack);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    auto *readyPage = new QWidget(_stack);
    buildReady(readyPage);
    // The order of these three calls fixes the page numbers that onStateChanged uses: 0 loading, 1
    // error, 2 ready.
    _stack->addWidget(loading);
    _stack->addWidget(_errorLabel);
    _stack->addWidget(readyPage);
    layout->addWidget(_stack, 1);

    // The route starts loading before it creates the screen, so a change may have been signalled
    // before this connection. The direct onStateChanged call below draws whatever state is current
    // by then.
    connect(_viewModel.get(), &FormControlsViewModel::stateChanged, this, &FormControlsScreen::onStateChanged);
    if (_services.watchAdminMode)
        _services.watchAdminMode(this, [this] {
            // The first call shows or hides the admin widgets; the second rebuilds the list's
            // inputs, which carry suggestions and the replace callback in admin mode alone.
            refreshAdminParts();
            onStateChanged();
        });
    refreshAdminParts();
    onStateChanged();
}

FormControlsScreen::~FormControlsScreen()
{
    // The job is a child of the screen and is deleted by the QObject base after this body.
    // Cancelling here asks it to stop while the screen's own members still exist.
    if (_job)
        _job->cancel();
}

void FormControlsScreen::buildReady(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    _filterBar = new FormControlsFilterBar(_viewModel.get(), false, page);
    layout->addWidget(_filterBar);
    _hint = new QLabel(page);
    QFont small = _hint->font();
    small = scaledFont(small, 0.9);
    _hint->setFont(small);
    layout->addWidget(_hint);

    auto *split = new QSplitter(Qt::Vertical, page);
    auto *listRegion = new QWidget(split);
    auto *listRow = new QHBoxLayout(listRegion);
    listRow->setContentsMargins(0, 0, 0, 0);
    _list = new FormControlsDenseList(listRegion);
    listRow->addWidget(_list, 2);
    auto *side = new QScrollArea(listRegion);
    side->setWidgetResizable(true);
    auto *sideContent = new QWidget(side);
    auto *sideLayout = new QVBoxLayout(sideContent);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    // The panel reports the chosen scope as it changes; replaceInMarked reads the last value from
    // _scope, which starts as everywhere.
    _bulk = new BulkReplaceInMarkedPanel([this](ControlReplaceScope s) { _scope = s; },
                                         [this] { replaceInMarked(); }, sideContent);
    sideLayout->addWidget(_bulk);
    _audit = new CommentAuditPanel([this] { auditComments(); }, [this] { replaceAllMismatchedComments(); }, sideContent);
    sideLayout->addWidget(_audit);
    sideLayout->addStretch(1);
    side->setWidget(sideContent);
    // The side column is as wide as its widest button needs, the admin
    // mode's comment tools included, so no label is cut.
    side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal scroll bar off, anything wider than the column would be out of reach.
    // For hints of 220 and 260, a scroll bar of 16 and a frame of 1, the minimum is 260 + 16 + 2 +
    // 4 = 282.
    side->setMinimumWidth(std::max(_bulk->sizeHint().width(), _audit->sizeHint().width())
                          + side->verticalScrollBar()->sizeHint().width() + 2 * side->frameWidth() + 4);
    listRow->addWidget(side, 1);

    auto *editorScroll = new QScrollArea(split);
    editorScroll->setWidgetResizable(true);
    ControlEditor::Options options;
    options.newControlHint = kNewControlHint;
    _editor = new ControlEditor(_viewModel.get(), _services, options, editorScroll);
    connect(_editor, &ControlEditor::noticeRequested, this, [this](const QString &text) { notice(text); });
    // A button's label is also its key: onStateChanged finds two of these buttons through button()
    // by the same text. Change a label in both places or the lookup no longer matches.
    const auto makeButton = [this](QBoxLayout *row, const QString &text, std::function<void()> action,
                                   QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        _editor->addButton(row, text, std::move(action), icon);
    };
    auto *commands = new QHBoxLayout;
    makeButton(commands, QStringLiteral("Добавить"), [this] { _viewModel->addNewRow(); });
    // Delete and save are passed in as the screen's own methods, so the editor's buttons get the
    // confirmation question and the notice as well.
    _editor->addEditCommands(commands, [this] { deleteConfirmed(); }, [this] { save(); }, 24);
    commands->addStretch(1);
    _editor->addRow(commands);
    auto *exchange = new QHBoxLayout;
    makeButton(exchange, QStringLiteral("Выгрузить"), [this] { exportEntireControlsTable(); }, QStyle::SP_ArrowDown);
    makeButton(exchange, QStringLiteral("Выгрузить отфильтрованный список"), [this] { exportFilteredList(); },
               QStyle::SP_FileDialogContentsView);
    makeButton(exchange, QStringLiteral("Загрузить"), [this] { importControls(); }, QStyle::SP_ArrowUp);
    exchange->addStretch(1);
    _editor->addRow(exchange);
    auto *formRow = new QHBoxLayout;
    makeButton(formRow, QStringLiteral("Выгрузить ВСЕ контроли по форме"), [this] { exportAllControlsForForm(); },
               QStyle::SP_DriveHDIcon);
    makeButton(formRow, QStringLiteral("Удалить Все контроли по форме"), [this] { deleteAllControlsForFormConfirmed(); },
               QStyle::SP_TrashIcon);
    formRow->addStretch(1);
    _editor->addRow(formRow);
    editorScroll->setWidget(_editor);
    split->addWidget(listRegion);
    split->addWidget(editorScroll);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);
}

QPushButton *FormControlsScreen::button(const QString &text) const
{
    return _editor->button(text);
}

bool FormControlsScreen::adminMode() const
{
    return _services.isAdminMode && _services.isAdminMode();
}

void FormControlsScreen::setRelation(const QString &relation)
{
    _editor->setRelation(relation);
}

// Call this after changing _auditRunning or _mismatches, since the audit panel learns of the
// running flag and the count from setState and does not read the fields itself.
void FormControlsScreen::refreshAdminParts()
{
    const bool admin = adminMode();
    _audit->setVisible(admin);
    _editor->generateButton()->setVisible(admin);
    _audit->setState(_auditRunning, int(_mismatches.size()));
}

// Save, delete and replace pass an empty string when the view model has no message. They then end
// without a popup, but commandFinished still fires, so code waiting for the command sees it end.
void FormControlsScreen::notice(const QString &text, int ms)
{
    // An operation that succeeded quietly still reports that it finished.
    if (!text.isEmpty())
        OrvantaNotice::show(this, text, ms);
    emit commandFinished(text);
}

std::optional<QString> FormControlsScreen::contextFormName() const
{
    return _editor->contextFormName();
}

std::optional<QString> FormControlsScreen::contextTableName() const
{
    return _editor->contextTableName();
}

// Draws the whole current state from scratch, so it can also be called when the view model has not
// changed, as the admin switch and the comment tools do.
void FormControlsScreen::onStateChanged()
{
    const FormControlsState &state = _viewModel->state();
    if (const auto *error = std::get_if<FormControlsError>(&state)) {
        _errorLabel->setText(error->message);
        _stack->setCurrentIndex(1);
        // The popup appears once per run of error states; the label is updated each time. Error,
        // loading, error shows two popups, because any other state resets the flag below.
        if (!_shownError)
            OrvantaNotice::show(this, error->message);
        _shownError = true;
        return;
    }
    _shownError = false;
    const FormControlsReady *s = _viewModel->ready();
    // Neither an error nor a ready state means that data is still on its way, so the busy page is
    // shown.
    if (!s) {
        _stack->setCurrentIndex(0);
        return;
    }
    _stack->setCurrentIndex(2);
    _filterBar->setState(*s, true);
    _hint->setVisible(s->loadHint.has_value());
    _hint->setText(s->loadHint.value_or(QString()));

    FormControlsDenseList::Inputs in;
    in.contentEpoch = s->contentEpoch;
    // With no record in the editor the anchor falls back to the first row, index 0.
    in.anchorSeed = s->editingIndex.value_or(0);
    in.controls = s->controls;
    in.editingIndex = s->editingIndex;
    in.markedIds = s->markedForDeleteIds;
    in.showAiOrigin = adminMode();
    // Outside admin mode the list gets neither suggestions nor a replace callback. _mismatches
    // itself is kept, so turning admin mode on again brings the findings back without a new audit.
    if (adminMode()) {
        in.suggestedComments = _mismatches;
        in.replaceComment = [this](qint64 id, const QString &c) { replaceOneComment(id, c); };
    }
    in.plainClick = [this](int i) { _viewModel->listRowPlainClick(i); };
    in.toggleClick = [this](int i) { _viewModel->listRowToggleMarkClick(i); };
    in.rangeClick = [this](int i, int a) { _viewModel->listRowRangeClick(i, a); };
    _list->setInputs(std::move(in));

    _editor->bind(*s);
    const bool marked = !s->markedForDeleteIds.isEmpty();
    // Both commands act on one form and need it chosen. The methods behind them repeat a check of
    // their own, because they are public and can be called without the button.
    button(QStringLiteral("Выгрузить ВСЕ контроли по форме"))->setEnabled(s->selectedForm() != nullptr);
    button(QStringLiteral("Удалить Все контроли по форме"))->setEnabled(s->selectedForm() != nullptr);
    _bulk->setReplaceEnabled(marked);
    _audit->setState(_auditRunning, int(_mismatches.size()));
}

// ---- commands ------------------------------------------------------------

void FormControlsScreen::save()
{
    // The QPointer turns null when the screen is destroyed, so a late result is dropped instead of
    // reaching a dead object. The other commands that wait for the view model do the same.
    QPointer<FormControlsScreen> self(this);
    _editor->save([self](const FormControlsViewModel::Message &m) {
        if (self)
            self->notice(m.value_or(QString()));
    });
}

void FormControlsScreen::deleteConfirmed()
{
    // The answer is the index in the button list: 0 is cancel, 1 is delete. Any answer but 1
    // leaves the records alone, and then neither a notice nor commandFinished follows.
    const auto answer = _services.ask(this, QStringLiteral("Удаление"), QStringLiteral("Удалить отмеченные записи?"),
                                      {QStringLiteral("Отмена"), QStringLiteral("Удалить")});
    if (answer != 1)
        return;
    QPointer<FormControlsScreen> self(this);
    _viewModel->deleteMarked([self](const FormControlsViewModel::Message &m) {
        if (self)
            self->notice(m.value_or(QString()));
    });
}

void FormControlsScreen::normalizeEditingInPlace()
{
    _editor->normalize();
}

void FormControlsScreen::copy()
{
    _editor->copy();
}

void FormControlsScreen::paste()
{
    _editor->paste();
}

void FormControlsScreen::replaceInMarked()
{
    QPointer<FormControlsScreen> self(this);
    // Mind the order of the arguments: the replacement text comes first and the searched text
    // last. Both are strings, so the compiler would not catch a swap.
    _viewModel->replaceInMarked(_bulk->replacementField()->text(), _scope, _bulk->searchField()->text(),
                                [self](const FormControlsViewModel::Message &m) {
                                    if (self)
                                        self->notice(m.value_or(QString()));
                                });
}

// The kind "all" ignores the form. For the form "F101", "filtered" gives
// controls_filtered_f101.ovt and any other kind gives controls_all_f101.ovt; "filtered" without a
// form gives controls_filtered_controls.ovt.
QString FormControlsScreen::suggestedFileName(const QString &kind, const std::optional<QString> &formName)
{
    if (kind == QLatin1String("all"))
        return QStringLiteral("controls_all.ovt");
    if (kind == QLatin1String("filtered"))
        return QStringLiteral("controls_filtered_") + (formName ? formName->toLower() : QStringLiteral("controls"))
            + QStringLiteral(".ovt");
    return QStringLiteral("controls_all_") + formName.value_or(QString()).toLower() + QStringLiteral(".ovt");
}

// The shared last step of the three exports: encode, ask for a path, write, report. An error or
// missing content stops it before the dialog opens.
void FormControlsScreen::persistOvtExport(const std::optional<QString> &content, const std::optional<QString> &error,
                                          const QString &suggestedName, const QString &successText)
{
    if (error || !content)
        return notice(error.value_or(QString()));
    // The exchange file is written in Windows-1251, not UTF-8, so the text must go through this
    // encoder before it reaches the disk.
    const QByteArray bytes = encodeCp1251Bytes(*content);
    const auto chosen = _services.pickSavePath(this, QStringLiteral("Сохранить файл контролей"), suggestedName);
    // A cancelled dialog ends the export silently, without commandFinished.
    if (!chosen)
        return;
    // The adjusted path is used both for writing and in the notice, so the user reads the name the
    // file really has.
    const QString path = withRequiredSuffix(*chosen, QStringLiteral(".ovt"));
    // The writer returns a text when it fails and nothing when it succeeds.
    if (const auto failure = writeExportBytesToPath(bytes, path))
        return notice(*failure);
    notice(successText + QStringLiteral(": ") + path);
}

void FormControlsScreen::exportEntireControlsTable()
{
    QPointer<FormControlsScreen> self(this);
    _viewModel->exportEntireControlsTableContent([self](const ControlsExportContent &c) {
        if (self)
            self->persistOvtExport(c.content, c.error, suggestedFileName(QStringLiteral("all"), std::nullopt),
                                   QStringLiteral("Полная выгрузка выполнена"));
    });
}

void FormControlsScreen::exportFilteredList()
{
    QPointer<FormControlsScreen> self(this);
    // The form name is taken when the command starts, so choosing another form while the export
    // runs does not change the suggested file name.
    const auto form = contextFormName();
    _viewModel->exportCurrentListContent([self, form](const ControlsExportContent &c) {
        if (self)
            self->persistOvtExport(c.content, c.error, suggestedFileName(QStringLiteral("filtered"), form),
                                   QStringLiteral("Выгрузка списка выполнена"));
    });
}

void FormControlsScreen::exportAllControlsForForm()
{
    const auto form = contextFormName();
    // Without a form there is nothing to export, so the user is told to choose one and the view
    // model is not called.
    if (!form)
        return notice(QStringLiteral("Выберите форму."));
    QPointer<FormControlsScreen> self(this);
    _viewModel->exportAllControlsForSelectedFormContent([self, form](const ControlsExportContent &c) {
        if (self)
            self->persistOvtExport(c.content, c.error, suggestedFileName(QStringLiteral("form"), form),
                                   QStringLiteral("Выгрузка по форме выполнена"));
    });
}

// The file is read before the mode question, so an unreadable or empty file ends the command
// before the user is asked about replacing the table.
void FormControlsScreen::importControls()
{
    const auto path = _services.pickOpenPath(this, QStringLiteral("Загрузить контроли"));
    if (!path)
        return;
    QByteArray bytes;
    // Reading reports failure by an exception, unlike the export writer, so it is turned into a
    // notice here.
    try {
        bytes = readFileBytes(*path);
    } catch (const std::exception &e) {
        return notice(exceptionText(e));
    }
    if (bytes.isEmpty())
        return;
    std::optional<QString> directory;
    // Both separators are searched, so either path style works. For C:\data\in.ovt the last one is
    // at 7 and the directory is C:\data. A bare file name gives -1 and leaves the directory unset,
    // as does a separator at position 0.
    const qsizetype cut = std::max(path->lastIndexOf(QLatin1Char('/')), path->lastIndexOf(QLatin1Char('\\')));
    if (cut > 0)
        directory = path->left(cut);
    const auto answer = _services.ask(
        this, QStringLiteral("Режим загрузки"),
        QStringLiteral("Подгрузка — новые записи добавятся к уже существующим в базе.\n\nЗамещение — из таблицы "
                       "контролей будут удалены все записи, затем загружены данные из выбранного файла."),
        {QStringLiteral("Подгрузка"), QStringLiteral("Замещение"), QStringLiteral("Отмена")});
    // Index 2 is the cancel button. Only the two explicit choices go on, so no other answer can
    // fall through to replace, which empties the table first.
    if (answer != 0 && answer != 1)
        return;
    const ControlsImportMode mode = answer == 0 ? ControlsImportMode::append : ControlsImportMode::replace;
    QPointer<FormControlsScreen> self(this);
    _viewModel->importControlsFromBytes(bytes, directory, mode, [self](const ControlsImportResult &r) {
        if (!self)
            return;
        if (r.error)
            return self->notice(*r.error);
        // The text grows with the result: 10 inserted and 2 rejected read "Импортировано записей:
        // 10, отклонено: 2", followed by the report path if there is one.
        QString text = QStringLiteral("Импортировано записей: %1").arg(r.inserted);
        if (r.rejected > 0) {
            text += QStringLiteral(", отклонено: %1").arg(r.rejected);
            if (r.mismatchedFilePath)
                text += QStringLiteral(". Отчёт: ") + *r.mismatchedFilePath;
        }
        if (r.replaceSkipped)
            text += QStringLiteral(". Контроли не заменены: ни одна строка файла не принята");
        // A notice that mentions rejected rows is given 8000 ms instead of 4000, as it is longer
        // and may hold a path to read.
        self->notice(text, r.rejected > 0 ? 8000 : 4000);
    });
}

void FormControlsScreen::deleteAllControlsForFormConfirmed()
{
    const FormControlsReady *s = _viewModel->ready();
    if (!s || !s->selectedForm())
        return;
    const FormControlsFormRow form = *s->selectedForm();
    const auto answer = _services.ask(
        this, QStringLiteral("Удаление контролей по форме"),
        QStringLiteral("Удалить все контроли, отнесённые к форме «%1» (%2)? Внутритабличные, межтабличные и "
                       "межформенные (со ссылкой на форму в выражении). Действие необратимо.")
            .arg(form.title, form.formName),
        {QStringLiteral("Отмена"), QStringLiteral("Удалить все")});
    if (answer != 1)
        return;
    QPointer<FormControlsScreen> self(this);
    _viewModel->deleteAllControlsForSelectedForm([self](const FormControlsViewModel::Message &m) {
        // A missing message means success here and gets its own text, so this irreversible command
        // does not end silently the way save does.
        if (self)
            self->notice(m.value_or(QStringLiteral("Контроли по форме удалены")));
    });
}

void FormControlsScreen::showSyntaxDialog()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Выражения"),
                    QStringLiteral("Нотация выражений (Т[…], СТР, ГР…). Подробнее: lib/legacy/Формат_формул.md. Знаки: "
                                   "=, <>, >, >=, <, <=."),
                    QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

// ---- comment tools -------------------------------------------------------

QString FormControlsScreen::controlsWord(int n)
{
    // The last digit picks the form, except for 11 to 19, which the last two digits single out. So
    // 1 and 21 give "контроля", while 11, 12 and 25 give "контролей".
    const int m10 = n % 10;
    const int m100 = n % 100;
    if ((m10 == 1 && m100 != 11) || (m10 >= 2 && m10 <= 4 && (m100 < 10 || m100 > 19)))
        return QStringLiteral("контроля");
    return QStringLiteral("контролей");
}

void FormControlsScreen::generateComment()
{
    QPointer<FormControlsScreen> self(this);
    // The callback emits commandFinished directly and not through notice(), so the screen adds no
    // popup of its own for this text.
    _editor->generateComment([self](const QString &text) {
        if (self)
            emit self->commandFinished(text);
    });
}

// Runs the job behind a progress dialog and calls done with the results, or with an empty list and
// true when the job fails. The reason for a failure is left in _lastJobError.
void FormControlsScreen::startJob(const QList<ControlCommentJobItem> &items, int year, const QString &title,
                                  std::function<void(const QList<ControlCommentJobResult> &, bool)> done)
{
    if (!_job)
        _job = new ControlCommentJob(_services.commands, this);
    // The job object is reused between runs. Without this disconnect the handlers of an earlier
    // run would fire again and call its done a second time.
    _job->disconnect(this);
    _progress = new QProgressDialog(title, QStringLiteral("Остановить"), 0, int(items.size()), this);
    _progress->setWindowTitle(QStringLiteral("Комментарии"));
    // A job that ends within 300 ms does not flash a dialog.
    _progress->setMinimumDuration(300);
    // By default the dialog resets and hides itself on reaching its maximum. Both switches are off
    // so that it stays until close() removes it when the job reports its end.
    _progress->setAutoClose(false);
    _progress->setAutoReset(false);
    connect(_progress, &QProgressDialog::canceled, _job, &ControlCommentJob::cancel);
    connect(_job, &ControlCommentJob::progress, this, [this, title](int n, int total, qint64) {
        if (_progress) {
            _progress->setValue(n);
            _progress->setLabelText(QStringLiteral("%1 %2/%3…").arg(title).arg(n).arg(total));
        }
    });
    // The pointer is cleared at once, so later progress signals find no dialog, while deleteLater
    // postpones the deletion until control is back in the event loop.
    const auto close = [this] {
        if (_progress) {
            _progress->deleteLater();
            _progress = nullptr;
        }
    };
    connect(_job, &ControlCommentJob::finished, this,
            [close, done](const QList<ControlCommentJobResult> &r, bool cancelled) {
                close();
                done(r, cancelled);
            });
    connect(_job, &ControlCommentJob::failed, this, [this, close, done](const QString &error) {
        close();
        // The error must be stored before done runs, because the audit's finish reads it to choose
        // its notice.
        _lastJobError = error;
        done({}, true);
    });
    // Cleared before the start, so the error of an earlier job is not reported for this one.
    _lastJobError.reset();
    _job->start(items, year);
}

// Generates a comment for each target again and records those that differ from the stored one.
// Nothing is written to the data here; the replace commands do that from _mismatches.
void FormControlsScreen::auditComments()
{
    if (_auditRunning)
        return;
    const FormControlsReady *s = _viewModel->ready();
    if (!s)
        return;
    QList<ControlRecord> targets;
    for (const ControlRecord &c : s->controls) {
        // Findings are keyed by id, so a control without one could not be recorded or replaced.
        if (!c.id)
            continue;
        // Two or more marks narrow the audit to the marked rows. Of 50 rows with 3 marked, those 3
        // are checked; with one mark or none, all 50 are.
        if (s->markedForDeleteIds.size() >= 2 && !s->markedForDeleteIds.contains(*c.id))
            continue;
        targets.append(c);
    }
    if (targets.isEmpty())
        return notice(QStringLiteral("Нет контролей для проверки"));
    // The flag blocks a second audit while this one runs, and the old findings are dropped so that
    // the panel does not count them during the run.
    _auditRunning = true;
    _mismatches.clear();
    _mismatchOrder.clear();
    refreshAdminParts();
    const auto year = _services.reportYear ? _services.reportYear() : std::nullopt;
    // The targets are captured by value, because the view model's list may change while the job
    // runs. Results are matched to them by position, so items must be queued in the same order;
    // the double bound covers a list cut short by a stop or a failure.
    const auto finish = [this, targets](const QList<ControlCommentJobResult> &results, bool) {
        for (int i = 0; i < results.size() && i < targets.size(); ++i) {
            const auto &r = results[i];
            // No generated text means there is nothing to compare, so the control is not counted
            // as a mismatch.
            if (!r.generated)
                continue;
            // Both texts go through the same key function, so a difference that the key leaves out
            // does not count.
            if (ControlCommentGenerator::commentCompareKey(targets[i].comment)
                != ControlCommentGenerator::commentCompareKey(*r.generated)) {
                // The generated text is kept as it is, not as its key, since this is what a
                // replacement writes. The separate list of ids keeps the row order, which a QHash
                // does not.
                _mismatches.insert(*targets[i].id, *r.generated);
                _mismatchOrder.append(*targets[i].id);
            }
        }
        // The flag must drop before the refresh, or the panel would still be told that the audit
        // is running. onStateChanged then hands the new suggestions to the list.
        _auditRunning = false;
        refreshAdminParts();
        onStateChanged();
        // The failure is tested first: a failed job also leaves no mismatches and would otherwise
        // be reported as a clean result.
        if (_lastJobError)
            notice(QStringLiteral("Не удалось сгенерировать комментарии: ") + *_lastJobError);
        else if (_mismatches.isEmpty())
            notice(QStringLiteral("Расхождений не найдено (%1 контр.)").arg(targets.size()));
        else
            notice(QStringLiteral("Расхождений: %1 из %2").arg(_mismatches.size()).arg(targets.size()));
    };
    if (!year) {
        // Without a year every target is skipped.
        finish({}, false);
        return;
    }
    QList<ControlCommentJobItem> items;
    for (const ControlRecord &c : targets) {
        ControlCommentJobItem item;
        item.control = c;
        // A control's own form name wins; a missing or blank one, such as a few spaces, is
        // replaced by the editor's current form. The table name below follows the same rule.
        item.formName = c.formName && !c.formName->trimmed().isEmpty() ? c.formName : contextFormName();
        item.tableName = c.tableName && !c.tableName->trimmed().isEmpty() ? c.tableName : contextTableName();
        item.kind = s->kind;
        items.append(item);
    }
    startJob(items, *year, QStringLiteral("Проверка комментариев"), finish);
}

void FormControlsScreen::replaceAllMismatchedComments()
{
    const int n = int(_mismatches.size());
    if (n < 1)
        return;
    const auto answer =
        _services.ask(this, QStringLiteral("Замена комментариев"),
                      QStringLiteral("Комментарий будет заменён у %1 %2.").arg(n).arg(controlsWord(n)),
                      {QStringLiteral("Отмена"), QStringLiteral("Заменить")});
    if (answer != 1)
        return;
    // The callback works from this copy and from n, so what it reports matches what was sent even
    // if _mismatches changes in the meantime.
    const QHash<qint64, QString> copy = _mismatches;
    QPointer<FormControlsScreen> self(this);
    _viewModel->replaceControlComments(copy, [self, copy, n](const FormControlsViewModel::Message &m) {
        if (!self)
            return;
        // A message here means failure. The findings stay in place, so the user can try again
        // without a new audit.
        if (m)
            return self->notice(*m);
        self->_mismatches.clear();
        self->_mismatchOrder.clear();
        // If the control open in the editor was among those replaced, its field gets the new text
        // too, so that it does not go on showing the old comment.
        if (const FormControlsReady *s = self->_viewModel->ready())
            if (const ControlRecord *e = s->editingRecord(); e && e->id && copy.contains(*e->id))
                self->commentField()->setText(copy.value(*e->id));
        self->refreshAdminParts();
        self->onStateChanged();
        self->notice(QStringLiteral("Заменено комментариев: %1").arg(n));
    });
}

void FormControlsScreen::replaceOneComment(qint64 id, const QString &comment)
{
    QPointer<FormControlsScreen> self(this);
    // The id and the comment are captured by value, because the comment comes in as a reference
    // that need not outlive this call.
    _viewModel->replaceControlComments({{id, comment}}, [self, id, comment](const FormControlsViewModel::Message &m) {
        if (!self)
            return;
        if (m)
            return self->notice(*m);
        // Just this finding is removed, so the others stay on offer. Success is silent here,
        // without a notice or commandFinished; the suggestion leaving the list is the visible
        // sign.
        self->_mismatches.remove(id);
        self->_mismatchOrder.removeAll(id);
        if (const FormControlsReady *s = self->_viewModel->ready())
            if (const ControlRecord *e = s->editingRecord(); e && e->id == id)
                self->commentField()->setText(comment);
        self->refreshAdminParts();
        self->onStateChanged();
    });
}
