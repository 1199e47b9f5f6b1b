/*
 * Drives structural edits of a form table: adding, deleting and moving rows or columns, renaming
 * draft titles and opening the journal of edits. A menu action checks the focus cell, asks for a
 * number where one is needed, lets the view model build a request and passes it to plan, which
 * runs it behind a progress window. The _busy flag is shared by these edits and keeps a second one
 * from starting before the first has finished. Dialogs run nested event loops, so code that goes
 * on after a prompt first checks that the controller still exists. The banner mirrors the view
 * model's draft and is brought up to date by refresh.
 */
#include "features/form_data_entry/presentation/form_table_structure_edit_controller.h"
#include "shared/presentation/widgets/standard_icons.h"

#include "core/async/ui_async.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/form_data_entry/domain/form_table_title_targets.h"
#include "features/form_data_entry/presentation/form_table_fill_view_model.h"
#include "shared/app/app_context.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// "1 операция", "2 операций", "11 операций": the wording of the banner.
QString operationsWord(qsizetype n)
{
    return n == 1 ? QStringLiteral("операция") : QStringLiteral("операций");
}

// Returns nothing only when the dialog is cancelled. Text that is not a number from 1 up falls
// back to 1: " 3 " gives 3, while "abc", "0", "-2" and a number too large for int give 1.
std::optional<int> askNumber(QWidget *parent, const QString &title)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    // The question stands in the dialog too: without a window manager (or
    // with one that draws no title) the title bar is not seen.
    auto *question = new QLabel(title, &dialog);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto *field = new QLineEdit(QStringLiteral("1"), &dialog);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setAutoDefault(false);
    ok->setDefault(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    // The preset 1 is selected so that typing replaces it.
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    bool parsed = false;
    const int n = field->text().trimmed().toInt(&parsed);
    return parsed && n >= 1 ? n : 1;
}

// Modal busy window without a known length. Escape and close() end in the empty reject, so whoever
// opens it must call accept() to end it.
class ProgressDialog : public QDialog {
public:
    ProgressDialog(QWidget *parent, const QString &text) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Правка структуры"));
        setModal(true);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(text, this));
        layout->addSpacing(12);
        auto *bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setFixedWidth(280);
        layout->addWidget(bar);
    }

protected:
    void reject() override {}
};

} // namespace

// The screen becomes the QObject parent of the controller and of the banner, so both are destroyed
// with it. The view model is kept as a plain pointer and has to stay alive as long as edits can
// run.
FormTableStructureEditController::FormTableStructureEditController(std::shared_ptr<const AppContext> context,
                                                                   FormTableFillViewModel *viewModel, QWidget *screen,
                                                                   Host host)
    : QObject(screen), _context(std::move(context)), _viewModel(viewModel), _screen(screen), _host(std::move(host))
{
    _banner = new QWidget(screen);
    _banner->setObjectName(QStringLiteral("structureDraftBanner"));
    _banner->setAutoFillBackground(true);
    QPalette palette = _banner->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xF8, 0xE1));
    _banner->setPalette(palette);
    auto *row = new QHBoxLayout(_banner);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    auto *icon = new QLabel(_banner);
    icon->setPixmap(orvantaKeptStandardIcon(screen->style(), QStyle::SP_FileDialogDetailedView).pixmap(18, 18));
    row->addWidget(icon);
    _bannerText = new QLabel(_banner);
    _bannerText->setWordWrap(true);
    row->addWidget(_bannerText, 1);
    auto *journal = new QPushButton(QStringLiteral("Журнал"), _banner);
    journal->setFlat(true);
    connect(journal, &QPushButton::clicked, this, [this] { openJournal(); });
    row->addWidget(journal);
    _banner->hide();
    // Switching admin mode changes both the banner and the answer of isOffered, so listeners are
    // told to ask again. Without the service there is nothing to follow, and isOffered stays
    // false.
    if (auto admin = _context->find<AdminModeService>())
        connect(admin.get(), &AdminModeService::changed, this, [this] {
            refresh();
            emit offeredChanged();
        });
    // The three dialogs are held as callables that return an empty optional on cancel. The edit
    // methods call them through these members and never open an input dialog directly.
    promptNumber = [this](const QString &title) { return askNumber(_screen, title); };
    promptText = [this](const QString &title, const QString &hint, const QString &text) -> std::optional<QString> {
        QInputDialog dialog(_screen);
        dialog.setWindowTitle(title);
        dialog.setLabelText(hint);
        dialog.setTextValue(text);
        dialog.setOkButtonText(QStringLiteral("OK"));
        dialog.setCancelButtonText(QStringLiteral("Отмена"));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // Confirming an empty field returns an empty string, which callers can tell apart from a
        // cancelled dialog.
        return dialog.textValue();
    };
    chooseBatch = [this](const QStringList &items) -> std::optional<int> {
        QDialog dialog(_screen);
        dialog.setWindowTitle(QStringLiteral("Журнал правок структуры"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *list = new QListWidget(&dialog);
        list->addItems(items);
        list->setMinimumWidth(560);
        layout->addWidget(list);
        std::optional<int> chosen;
        // Activation covers the keyboard and itemClicked below covers a single click. Both store
        // the row and close the dialog. Capturing the locals by reference works because exec()
        // returns before they go out of scope.
        connect(list, &QListWidget::itemActivated, &dialog, [&](QListWidgetItem *item) {
            chosen = list->row(item);
            dialog.accept();
        });
        connect(list, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem *item) {
            chosen = list->row(item);
            dialog.accept();
        });
        dialog.exec();
        // Row index in the order of the items passed in, or nothing if the dialog was closed
        // without a choice.
        return chosen;
    };
}

// A host that supplies no tableKindAllows callback sets no limit on the table kind, so admin mode
// alone decides.
bool FormTableStructureEditController::isOffered() const
{
    const auto admin = _context->find<AdminModeService>();
    return admin && admin->isAdminMode() && (!_host.tableKindAllows || _host.tableKindAllows());
}

// Has to be called after anything that changes the draft or the admin mode, as the banner does not
// watch the draft itself. The text is rebuilt only when the banner is to be shown, so a hidden
// banner may hold an old count.
void FormTableStructureEditController::refresh()
{
    const auto &draft = _viewModel->structureDraft();
    const bool shown = isOffered() && draft && draft->meta.status == AxisMutationBatchStatus::draft;
    if (shown) {
        const qsizetype n = draft->ops.size();
        _bannerText->setText(QStringLiteral("Черновик структуры: %1 %2. Красный — удаление, зелёный — новые (боковик можно "
                                            "править). Формулы — «Пересчитать формулы» в журнале.")
                                 .arg(n)
                                 .arg(operationsWord(n)));
    }
    _banner->setVisible(shown);
}

// The actions capture this, so the returned entry must not be triggered after the controller is
// destroyed. The flags passed to runAxisMutation are, in order: rows, after, remove, fixed zone.
OrvantaMenuEntry FormTableStructureEditController::menu()
{
    using E = OrvantaMenuEntry;
    QList<E> items;
    items << E::submenu(QStringLiteral("Добавить строку"), QStringLiteral("table_structure_add_row"),
                        {E::item(QStringLiteral("Перед текущей"), QStringLiteral("table_structure_add_row_before"),
                                 [this] { runAxisMutation(true, false, false, false); }),
                         E::item(QStringLiteral("После текущей"), QStringLiteral("table_structure_add_row_after"),
                                 [this] { runAxisMutation(true, true, false, false); })});
    items << E::submenu(QStringLiteral("Добавить графу"), QStringLiteral("table_structure_add_col"),
                        {E::item(QStringLiteral("Перед текущей"), QStringLiteral("table_structure_add_col_before"),
                                 [this] { runAxisMutation(false, false, false, false); }),
                         E::item(QStringLiteral("После текущей"), QStringLiteral("table_structure_add_col_after"),
                                 [this] { runAxisMutation(false, true, false, false); })});
    items << E::submenu(QStringLiteral("Добавить фиксированную"), QStringLiteral("table_structure_add_fixed"),
                        {E::item(QStringLiteral("Строку"), QStringLiteral("table_structure_add_fixed_row"),
                                 [this] { runAxisMutation(true, false, false, true); }),
                         E::item(QStringLiteral("Графу"), QStringLiteral("table_structure_add_fixed_col"),
                                 [this] { runAxisMutation(false, false, false, true); })});
    items << E::submenu(QStringLiteral("Двигать строку"), QStringLiteral("table_structure_move_row"),
                        {E::item(QStringLiteral("Вверх"), QStringLiteral("table_structure_move_row_up"),
                                 [this] { runRowMove(true); }),
                         E::item(QStringLiteral("Вниз"), QStringLiteral("table_structure_move_row_down"),
                                 [this] { runRowMove(false); })});
    items << E::divider();
    items << E::item(QStringLiteral("Удалить строку"), QStringLiteral("table_structure_delete_row"), [this] {
        // Focus and layout are read when the item is chosen, not when the menu is built, so the
        // deletion applies to the current cell.
        const auto focus = _host.focusCell();
        const auto &layout = _viewModel->layout();
        // The zone follows from the focus, which counts from 0. With 2 fixed rows, focus row 1
        // gives 2 <= 2 and is fixed, while row 2 gives 3 and belongs to the data. Without a focus
        // or a layout the data zone is passed.
        runAxisMutation(true, false, true, focus && layout && focus->first + 1 <= layout->fixedRows);
    });
    items << E::item(QStringLiteral("Удалить графу"), QStringLiteral("table_structure_delete_col"), [this] {
        const auto focus = _host.focusCell();
        const auto &layout = _viewModel->layout();
        // Same rule as for rows, applied to the focus column and the fixed columns.
        runAxisMutation(false, false, true, focus && layout && focus->second + 1 <= layout->fixedColumns);
    });
    items << E::divider();
    items << E::item(QStringLiteral("Журнал"), QStringLiteral("table_structure_journal"), [this] { openJournal(); });
    return E::submenu(QStringLiteral("Структура"), QStringLiteral("table_structure"), items);
}

// Common path for inserting and deleting on either axis. It stops with a notice when the table is
// not loaded, when the focus cannot serve as a position, or when the view model answers with a
// message instead of a request. _busy is not set here but in plan, so an early return or a
// cancelled prompt has nothing to undo.
void FormTableStructureEditController::runAxisMutation(bool rows, bool after, bool remove, bool fixedZone)
{
    if (_busy)
        return;
    if (!_viewModel->storedLayout() || !_viewModel->formName() || !_viewModel->tableName()) {
        _host.notice(QStringLiteral("Таблица ещё не загружена"));
        return;
    }
    const auto focus = _host.focusCell();
    // Position in the stored table. It stays empty without a focus, and also when the focused cell
    // has no counterpart there, as on a line that is new in the draft.
    std::optional<std::pair<int, int>> base;
    if (focus)
        base = _viewModel->baseCellOf(focus->first, focus->second);
    const auto axis = rows ? FormulaAxisKind::row : FormulaAxisKind::col;
    const auto operation = remove ? FormulaAxisMutationOp::remove : FormulaAxisMutationOp::insert;
    const auto zone = fixedZone ? AxisMutationZone::fixed : AxisMutationZone::data;
    // A focus without a stored position blocks a deletion outright. For an insert, a trial request
    // for one line without a position shows whether the view model accepts that; if it does, the
    // real request below is sent without a position too.
    if (focus && !base) {
        // An insert into an empty axis needs no position; the request decides.
        const auto probe = _viewModel->structureRequest(axis, after, operation, zone, 1, std::nullopt);
        if (!std::holds_alternative<TableAxisMutationPlanRequest>(probe) || remove) {
            _host.notice(QStringLiteral("Выберите существующую (не новую и не удаляемую) строку/графу"));
            return;
        }
    }
    int count = 1;
    if (!remove) {
        // The prompt lets other events run, and one of them may destroy the screen and this
        // controller with it. The guard is therefore tested before any member is used again.
        QPointer<FormTableStructureEditController> self(this);
        const auto asked = promptNumber(rows ? QStringLiteral("Сколько строк?") : QStringLiteral("Сколько граф?"));
        if (!self || !asked)
            return;
        count = *asked;
    }
    const auto request = _viewModel->structureRequest(axis, after, operation, zone, count, base);
    // The request is a variant: a string is the reason for refusal and goes to the user as it is;
    // otherwise it holds the plan request taken out by std::get below.
    if (const auto *message = std::get_if<QString>(&request)) {
        _host.notice(*message);
        return;
    }
    const QString text = remove ? (rows ? QStringLiteral("Удаление строки…") : QStringLiteral("Удаление графы…"))
                                : (rows ? QStringLiteral("Добавление строк…") : QStringLiteral("Добавление граф…"));
    plan(std::get<TableAxisMutationPlanRequest>(request), text);
}

// Moves the focused row by a number of rows the user enters. Unlike an insert, it cannot go
// without a stored position, so a missing focus and a focus on a new or deleted row are refused
// with the same notice.
void FormTableStructureEditController::runRowMove(bool up)
{
    if (_busy)
        return;
    if (!_viewModel->storedLayout() || !_viewModel->formName() || !_viewModel->tableName()) {
        _host.notice(QStringLiteral("Таблица ещё не загружена"));
        return;
    }
    const auto focus = _host.focusCell();
    const auto base = focus ? _viewModel->baseCellOf(focus->first, focus->second) : std::nullopt;
    if (!base) {
        _host.notice(QStringLiteral("Выберите существующую (не новую и не удаляемую) строку"));
        return;
    }
    // Same guard as in runAxisMutation, because this prompt can outlive the controller too.
    QPointer<FormTableStructureEditController> self(this);
    const auto distance = promptNumber(QStringLiteral("На сколько строк сдвинуть"));
    if (!self || !distance)
        return;
    // The sign carries the direction: 3 rows up is sent as -3, 3 rows down as 3. askNumber yields
    // at least 1, so its answer never asks for a move by zero.
    const auto request = _viewModel->rowMoveRequest(up ? -*distance : *distance, *base);
    if (const auto *message = std::get_if<QString>(&request)) {
        _host.notice(*message);
        return;
    }
    plan(std::get<TableAxisMutationPlanRequest>(request), QStringLiteral("Перенос строки…"));
}

// Runs a finished request. It takes _busy, shows the progress window, waits 40 ms so that the
// window can be drawn, and then starts the work. The request is captured by value, because the
// caller's copy is gone by the time the timer fires.
void FormTableStructureEditController::plan(const TableAxisMutationPlanRequest &request, const QString &progressText)
{
    _busy = true;
    auto *progress = new ProgressDialog(_screen, progressText);
    // The dialog deletes itself once accepted, so later code may reach it only through the guard
    // pointer.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->show();
    QPointer<QDialog> guard(progress);
    QPointer<FormTableStructureEditController> self(this);
    // Painted before the journal work starts.
    QTimer::singleShot(40, this, [this, self, guard, request] {
        // The callback captures guarded pointers only, since the screen may be closed while the
        // edit is running. The progress window is closed first, whether or not the controller is
        // still there.
        _viewModel->planStructureEdit(request, [self, guard](bool planned) {
            if (guard)
                guard->accept();
            if (!self)
                return;
            // Cleared before the signal, so that a listener of structureEditFinished can start the
            // next edit straight away. This happens for a failed plan as well; the signal carries
            // the result.
            self->_busy = false;
            self->refresh();
            emit self->structureEditFinished(planned);
        });
    });
}

// Lists the edits of the current table, lets the user pick one and opens its review page. It
// returns silently when no table is loaded or the view model offers no list, and gives a notice
// when the list is empty or fails to load.
void FormTableStructureEditController::openJournal()
{
    const auto &form = _viewModel->formName();
    const auto &table = _viewModel->tableName();
    if (!form || !table)
        return;
    const auto batches = _viewModel->listStructureBatches();
    if (!batches)
        return;
    orvanta::async::whenDone(
        *batches, this,
        [this](QList<AxisMutationIndexEntry> entries) {
            if (entries.isEmpty()) {
                _host.notice(QStringLiteral("Журнал пуст для этой таблицы"));
                return;
            }
            // One line for each entry, in the same order, so the chosen row can be used directly
            // as an index into entries.
            QStringList items;
            for (const auto &e : entries)
                items << QStringLiteral("%1 · %2 · %3").arg(e.createdAt, axis_mutation_names::statusName(e.status), e.summary);
            QPointer<FormTableStructureEditController> self(this);
            const auto chosen = chooseBatch(items);
            // The guard comes first, as the choice dialog also runs an event loop. The range test
            // covers an index that does not belong to the list.
            if (!self || !chosen || *chosen < 0 || *chosen >= entries.size())
                return;
            OrvantaRouter *router = _context->router();
            if (!router)
                return;
            // The id is percent-encoded so that it stays one path segment: "a/b" becomes "a%2Fb"
            // and does not add a level to the route.
            router->push(QStringLiteral("/table-structure-review/") + QString::fromUtf8(QUrl::toPercentEncoding(entries[*chosen].id)),
                         [self](const QVariant &) {
                             // Whatever the review did (apply, rollback, discard, or an apply left
                             // through «Главная»), the layout, titles and values are read again, never
                             // the draft alone: a stale layout must not take cell edits.
                             if (self)
                                 self->_host.reloadTable();
                         });
        },
        [this](const QString &message) { _host.notice(message); });
}

// Changes one title of a line that the draft inserts, then saves the whole draft. An action that
// no longer fits the draft is dropped without a notice: a wrong operation index, another kind of
// operation, the other axis or a missing slot.
void FormTableStructureEditController::editDraftTitle(const TitleEditCellAction &action)
{
    auto draft = _viewModel->structureDraft();
    if (_busy || !draft || action.operationIndex < 0 || action.operationIndex >= draft->ops.size())
        return;
    auto &op = draft->ops[action.operationIndex];
    const bool side = action.kind == TitleEditCellAction::Kind::draftSideTitle;
    // Only inserted lines have titles to edit here: a side title needs an inserted row, a top
    // title an inserted column. Deletions and moves are left alone.
    if (op.operation != FormulaAxisMutationOp::insert || op.axis != (side ? FormulaAxisKind::row : FormulaAxisKind::col))
        return;
    // Has to run before the slot test, so that slotPosition is checked against the title lists in
    // their normalised form.
    op.normalizeTitles();
    auto &titles = side ? op.sideTitles : op.topTitles;
    if (action.slotPosition < 0 || action.slotPosition >= titles.size())
        return;
    const QString current = titles[action.slotPosition].value(action.titleIndex);
    // Taken before the prompt, so no other edit can change the structure while the title is being
    // typed. Each way out from here on has to clear it again, or later edits would be ignored;
    // only a destroyed controller needs no clearing.
    _busy = true;
    QPointer<FormTableStructureEditController> self(this);
    const auto typed = side ? promptText(QStringLiteral("Заголовок боковика (черновик)"),
                                         QStringLiteral("Подпись строки для расшифровки формул"), current)
                            : promptText(QStringLiteral("Заголовок шапки (черновик)"),
                                         QStringLiteral("Подпись графы для расшифровки формул"), current);
    if (!self)
        return;
    // Only a cancelled prompt ends the edit; a confirmed empty title goes on and is saved.
    if (!typed) {
        _busy = false;
        return;
    }
    titles[action.slotPosition].insert(action.titleIndex, *typed);
    const auto saved = _viewModel->saveStructureDraft(*draft);
    // No save was started, so neither callback below will run and the flag has to be released
    // here.
    if (!saved) {
        _busy = false;
        return;
    }
    orvanta::async::whenDone(
        *saved, this,
        [this] {
            // The flag is released before the reload, so the controller already accepts edits when
            // the view model announces the saved draft.
            _busy = false;
            _viewModel->reloadStructureDraft();
        },
        [this](const QString &message) {
            _busy = false;
            // One known message is recognised by its exact text and reworded for drafts. If that
            // text changes where it is produced, the comparison fails and the user sees it with
            // the general error prefix instead.
            _host.notice(message == QStringLiteral("Правка структуры доступна только с локальной БД")
                             ? QStringLiteral("Правка черновика доступна только с локальной БД")
                             : QStringLiteral("Ошибка: ") + message);
        });
}
