/*
 * Runs title editing and merging for a table screen, from the grid's callbacks through a dialog or
 * menu to the write and the reload. Each request builds a fresh resolver from the host's current
 * layout and draft, which decides what the cell or selection allows. Editing and merging share one
 * busy flag, held from the opened dialog or the confirmed merge until the reload reports its end.
 * Since dialogs, writes and reloads finish later, their callbacks check again that the screen is
 * still shown.
 */
#include "features/form_data_entry/presentation/form_table_title_edit_controller.h"

#include "core/async/ui_async.h"
#include "core/theme/orvanta_theme_extension.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/form_data_entry/presentation/table_title_edit_dialog.h"
#include "features/form_data_entry/presentation/table_title_edit_view_model.h"
#include "features/form_data_entry/presentation/table_title_merge_confirm_dialog.h"
#include "shared/app/app_context.h"
#include "shared/services/logging/app_logger.h"

#include <QMenu>
#include <QWidget>

using worksheet::CellCoordinate;

namespace {
const QString kTag = QStringLiteral("FormTableWorksheet");
}

// The screen is also the QObject parent, so the controller is destroyed with it at the latest.
FormTableTitleEditController::FormTableTitleEditController(std::shared_ptr<const AppContext> context,
                                                           std::shared_ptr<const TableTitleEditViewModel> titles,
                                                           QWidget *screen, Host host)
    : QObject(screen), _context(std::move(context)), _titles(std::move(titles)), _screen(screen), _host(std::move(host))
{
}

// The guarded pointer clears itself when the dialog is deleted on close, so this returns null once
// no dialog exists.
TableTitleEditDialog *FormTableTitleEditController::titleDialog() const
{
    return qobject_cast<TableTitleEditDialog *>(_dialog.data());
}

TableTitleMergeConfirmDialog *FormTableTitleEditController::mergeConfirmDialog() const
{
    return qobject_cast<TableTitleMergeConfirmDialog *>(_mergeConfirm.data());
}

QMenu *FormTableTitleEditController::titleMenu() const
{
    return qobject_cast<QMenu *>(_menu.data());
}

// Replaces both hooks together; passing empty functions switches the mode off, as each is tested
// before it is called.
void FormTableTitleEditController::setCellControlsHooks(std::function<bool()> controlsHighlightMode,
                                                        std::function<void(CellCoordinate)> openCellControls)
{
    _host.controlsHighlightMode = std::move(controlsHighlightMode);
    _host.openCellControls = std::move(openCellControls);
}

bool FormTableTitleEditController::isShown() const
{
    return _screen && _screen->isVisible();
}

// The session is looked up on every call, so a change of role counts from the next request;
// without a session nobody may edit.
bool FormTableTitleEditController::canEditTableTitles() const
{
    const auto session = _context->find<AppUserSessionService>();
    return session && session->isSupervisor();
}

// Gives none while the host has no layout, and the callers then do nothing. A missing draft hook
// counts as no draft.
std::optional<FormTableTitleTargets> FormTableTitleEditController::targetsResolver() const
{
    const auto layout = _host.layout ? _host.layout() : std::nullopt;
    if (!layout)
        return std::nullopt;
    return FormTableTitleTargets(*layout, _host.draftSlots ? _host.draftSlots() : std::nullopt);
}

// The resolver picks the action from the cell, the user's right and the controls mode; this method
// only routes it. The title dialog repeats the right, busy and shown checks itself.
void FormTableTitleEditController::onWorksheetEditCellForTitle(CellCoordinate cell)
{
    const auto resolver = targetsResolver();
    if (!resolver)
        return;
    const bool controlsMode = _host.controlsHighlightMode && _host.controlsHighlightMode();
    const TitleEditCellAction action = resolver->editCellAction(cell, canEditTableTitles(), controlsMode);
    switch (action.kind) {
    case TitleEditCellAction::Kind::openCellControls:
        if (_host.openCellControls)
            _host.openCellControls(cell);
        break;
    case TitleEditCellAction::Kind::editTitle:
        openTableTitleEdit({action.target});
        break;
    case TitleEditCellAction::Kind::draftSideTitle:
    case TitleEditCellAction::Kind::draftTopTitle:
        // The planned titles of a structure draft are edited with the draft.
        if (_host.editDraftTitle)
            _host.editDraftTitle(action);
        break;
    case TitleEditCellAction::Kind::none:
        break;
    }
}

void FormTableTitleEditController::onWorksheetCellSecondaryTap(CellCoordinate cell, QPoint globalPosition)
{
    const auto resolver = targetsResolver();
    if (!resolver || !isShown())
        return;
    const auto selection = _host.selectedRange ? _host.selectedRange() : std::nullopt;
    const TableTitleEditTargets targets = resolver->titleTargetsForSelectionContaining(cell, selection);
    if (targets.isEmpty() || !canEditTableTitles())
        return;
    // Closes a menu still open from an earlier tap before its pointer is overwritten below.
    if (QMenu *open = titleMenu())
        open->close();
    auto *menu = new QMenu(_screen);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const OrvantaThemeExtension metrics = OrvantaThemeExtension::standard();
    const QMargins pad = metrics.menuItemPadding;
    // Style sheet padding goes top, right, bottom, left, and min-height covers the content only.
    // The vertical padding is therefore subtracted: an item height of 40 with 6 above and 6 below
    // gives 28.
    menu->setStyleSheet(QStringLiteral("QMenu::item { padding: %1px %2px %3px %4px; min-height: %5px; }")
                            .arg(pad.top())
                            .arg(pad.right())
                            .arg(pad.bottom())
                            .arg(pad.left())
                            .arg(int(metrics.menuItemHeight - pad.top() - pad.bottom())));
    const QString editText = targets.size() == 1 ? QStringLiteral("Корректировка заголовка")
                                                 : QStringLiteral("Корректировка заголовков (%1)").arg(targets.size());
    QAction *edit = menu->addAction(editText);
    edit->setData(QStringLiteral("edit_title"));
    // The targets are copied into the handler, so the edit applies to the cells selected when the
    // menu opened, even if the selection moves afterwards.
    connect(edit, &QAction::triggered, this, [this, targets] {
        if (isShown())
            openTableTitleEdit(targets);
    });
    if (resolver->titleMergeSelectionIfReady(cell, selection)) {
        QAction *merge = menu->addAction(QStringLiteral("Объединить ячейки"));
        merge->setData(QStringLiteral("merge_titles"));
        // Only the cell is kept here; the merge reads the selection and layout again when it is
        // chosen.
        connect(merge, &QAction::triggered, this, [this, cell] {
            if (isShown())
                mergeSelectedTitleCells(cell);
        });
    }
    _menu = menu;
    // popup() returns at once, so the menu outlives this call and its actions arrive through the
    // connections above.
    menu->popup(globalPosition);
}

void FormTableTitleEditController::openTableTitleEdit(const TableTitleEditTargets &targets)
{
    if (!canEditTableTitles() || _titleEditBusy || !isShown() || targets.isEmpty())
        return;
    const auto layout = _host.layout ? _host.layout() : std::nullopt;
    if (!layout)
        return;
    // Raised before the dialog opens, so a second report of the same double tap stops at the check
    // above. Every path through the finished handler has to lower it, or title editing stays
    // blocked.
    _titleEditBusy = true;
    auto *dialog = new TableTitleEditDialog(*layout, targets, _titles, _screen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    _dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // After a cancel, or when the screen is no longer shown, there is nothing to reload and
        // the flag drops at once.
        if (result != QDialog::Accepted || !isShown()) {
            _titleEditBusy = false;
            emit titleEditFinished(false);
            return;
        }
        // The reload may end after the controller is gone, hence the guarded pointer. The flag
        // drops before the signal, so a listener can start the next title operation straight away.
        _host.reload([self = QPointer<FormTableTitleEditController>(this)] {
            if (!self)
                return;
            self->_titleEditBusy = false;
            emit self->titleEditFinished(true);
        });
    });
    // open() does not block; the outcome comes only through the finished signal.
    dialog->open();
}

void FormTableTitleEditController::mergeSelectedTitleCells(CellCoordinate cell)
{
    if (!canEditTableTitles() || _titleEditBusy || !isShown())
        return;
    const auto resolver = targetsResolver();
    if (!resolver)
        return;
    const auto selection = _host.selectedRange ? _host.selectedRange() : std::nullopt;
    // The record supplies the range to merge and the target supplies the style and text of the
    // merged title; without both there is nothing to ask.
    const auto record = resolver->titleMergeSelectionIfReady(cell, selection);
    const auto target = resolver->resolveEditableTitleTarget(cell);
    if (!record || !target)
        return;
    const TableTitleStyle style = resolver->mergedTitleStyle(*target);
    const worksheet::CellRange range = record->range;
    // Style and range are captured by value, so what is merged is what the question was asked
    // about, even if the selection changes meanwhile.
    _mergeConfirm = showTableTitleMergeConfirmDialog(
        _screen, style.text, [this, self = QPointer<FormTableTitleEditController>(this), style, range](bool confirmed) {
            // The pointer test comes first because isShown() already reads members. The busy flag
            // is tested again since it is not raised while the question is open, so another title
            // operation may have begun.
            if (!self || !confirmed || !isShown() || _titleEditBusy)
                return;
            _titleEditBusy = true;
            orvanta::async::whenDone(
                _titles->merge(range.startRow, range.startColumn, range.endRow, range.endColumn, style), this,
                [this] {
                    // With the screen hidden the reload is skipped, but the flag still has to
                    // drop.
                    if (!isShown()) {
                        _titleEditBusy = false;
                        return;
                    }
                    _host.reload([self = QPointer<FormTableTitleEditController>(this)] {
                        if (!self)
                            return;
                        self->_titleEditBusy = false;
                        emit self->mergeFinished(true);
                    });
                },
                [this](const QString &message) {
                    // The failure is logged in any case, while the notice needs a visible screen.
                    // No reload follows, so the flag is lowered here.
                    _context->logger().error(QStringLiteral("Объединение заголовков tableId=%1").arg(_titles->tableId()), kTag,
                                             message);
                    if (isShown() && _host.notice)
                        _host.notice(QStringLiteral("Не удалось объединить ячейки: ") + message);
                    _titleEditBusy = false;
                    emit mergeFinished(false);
                });
        });
}
