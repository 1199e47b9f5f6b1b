/*
 * Builds the formula entries of a calculated table and opens the condition dialog for the focused
 * cell. Layout and focus are asked for again on each call, so an entry acts on the state at the
 * moment it is triggered, not when the menu was built. An entry carries its position, which the
 * same ordering turns back into a target, then into an address and a dialog. A single guarded
 * pointer to the dialog is what keeps a second one from appearing.
 */
#include "features/calculated_forms/presentation/calculated_formula_menu_controller.h"

#include <QWidget>

using namespace calculated_formula;

CalculatedFormulaMenuController::CalculatedFormulaMenuController(
    Inputs inputs, std::function<CalculatedConditionDialogServices()> services, QObject *parent)
    : FormTableFillMenuPart(parent), _inputs(std::move(inputs)), _services(std::move(services))
{
}

bool CalculatedFormulaMenuController::isOffered() const
{
    const auto &layout = _inputs.layout();
    return layout && layout->isCalculatedForm;
}

bool CalculatedFormulaMenuController::hasDataCellSelection() const
{
    const auto &layout = _inputs.layout();
    if (!layout || !layout->isCalculatedForm)
        return false;
    const auto focus = _inputs.focusCell();
    // Titles occupy the first rows and columns of the grid. With fixedRows 2 and fixedColumns 1,
    // focus (2, 1) is the first data cell, while (1, 1) still lies in the header.
    return focus && focus->first >= layout->fixedRows && focus->second >= layout->fixedColumns;
}

QList<OrvantaMenuEntry> CalculatedFormulaMenuController::menuChildren(bool enabled)
{
    const auto &layout = _inputs.layout();
    const QList<CalculatedFormulaTarget> order = menuOrder(layout ? std::optional<int>(layout->scan) : std::nullopt);
    QList<OrvantaMenuEntry> items;
    for (int i = 0; i < order.size(); ++i)
        items << OrvantaMenuEntry::item(menuItemLabel(order[i], i), menuItemId(order[i]),
                                        [this, i] { openByMenuIndex(i); }, enabled);
    return items;
}

OrvantaMenuEntry CalculatedFormulaMenuController::menu()
{
    return OrvantaMenuEntry::submenu(QStringLiteral("Формулы"), QStringLiteral("calculated_formulas"),
                                     menuChildren(hasDataCellSelection()));
}

void CalculatedFormulaMenuController::openByMenuIndex(int index)
{
    const auto &layout = _inputs.layout();
    const QList<CalculatedFormulaTarget> order = menuOrder(layout ? std::optional<int>(layout->scan) : std::nullopt);
    if (index < 0 || index >= order.size())
        return;
    openDialog(order[index]);
}

void CalculatedFormulaMenuController::openDialog(CalculatedFormulaTarget target)
{
    // One dialog at a time; a closed one may still wait for its deletion.
    if (_dialog && _dialog->isVisible())
        return;
    const auto &layout = _inputs.layout();
    const auto focus = _inputs.focusCell();
    if (!layout || !focus)
        return;
    // Not every target has an address at every focus; without one no dialog is created and no
    // signal goes out.
    const std::optional<ConditionAddress> address = addressFor(target, *layout, focus->first, focus->second);
    if (!address)
        return;
    auto *dialog = new CalculatedConditionEditDialog(_services(), _inputs.tableId, address->rowIndex,
                                                     address->columnIndex, target, _inputs.dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    _dialog = dialog;
    // The comparison keeps the end of an older dialog from clearing the pointer to a newer one,
    // since a hidden dialog does not block the next opening.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (_dialog == dialog)
            _dialog = nullptr;
        emit dialogClosed(result == QDialog::Accepted);
    });
    dialog->open();
    emit dialogOpened(dialog);
}
