#pragma once

#include "features/calculated_forms/domain/calculated_formula_targets.h"
#include "features/calculated_forms/presentation/calculated_condition_edit_dialog.h"
#include "features/form_data_entry/presentation/form_table_fill_extension.h"
#include "shared/presentation/menu/orvanta_menu_entry.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

// The "Формулы" menu of a calculated table and its keys F5, F6, F7: each
// opens the condition dialog for the row, the column or the cell of the
// focused data cell. The screen tells it the layout and the focus cell; the
// dialog's outcome changes nothing on the screen (the values follow only at
// the next recalculation or load).
class CalculatedFormulaMenuController : public FormTableFillMenuPart {
    Q_OBJECT
public:
    CalculatedFormulaMenuController(Inputs inputs, std::function<CalculatedConditionDialogServices()> services,
                                    QObject *parent = nullptr);

    // Whether the table is calculated (the menu and the keys are offered).
    bool isOffered() const override;
    // A calculated table with the focus on a data cell.
    bool hasDataCellSelection() const override;
    QList<OrvantaMenuEntry> menuChildren(bool enabled);
    // "Формулы" ("calculated_formulas") with the three items.
    OrvantaMenuEntry menu() override;
    // Positions 0..2 of the menu; any other position does nothing.
    void openByMenuIndex(int index) override;
    void openDialog(CalculatedFormulaTarget target);

    CalculatedConditionEditDialog *openDialogWidget() const { return _dialog; }

signals:
    void dialogOpened(CalculatedConditionEditDialog *dialog);
    // saved: a condition was stored or deleted.
    void dialogClosed(bool saved);

private:
    Inputs _inputs;
    std::function<CalculatedConditionDialogServices()> _services;
    QPointer<CalculatedConditionEditDialog> _dialog;
};
