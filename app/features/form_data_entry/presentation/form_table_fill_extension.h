#pragma once

#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "shared/data/cell_value_map.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/presentation/menu/orvanta_menu_entry.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AppContext;
class QWidget;

// The table of a summary report the fill screen shows, as the work of its
// kind needs it.
struct FormTableFillSummaryTable {
    qint64 summaryReportId = 0;
    qint64 tableId = 0;
    int year = 0;
};

// A menu a kind of table adds to the fill screen, with its keys F5, F6, F7:
// the screen places it, enables it with the focus and forwards the keys.
class FormTableFillMenuPart : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        qint64 tableId = 0;
        std::function<const std::optional<FormTableLayoutForEntry> &()> layout;
        // 0-based grid row and column of the focus cell.
        std::function<std::optional<std::pair<int, int>>()> focusCell;
        // Where a dialog of the menu opens over.
        std::function<QWidget *()> dialogParent;
    };

    using QObject::QObject;

    // Whether the table is of the kind (the menu and the keys are offered).
    virtual bool isOffered() const = 0;
    // The focus is on a data cell of a table of the kind.
    virtual bool hasDataCellSelection() const = 0;
    virtual OrvantaMenuEntry menu() = 0;
    // Positions 0..2 of the menu; any other position does nothing.
    virtual void openByMenuIndex(int index) = 0;
};

// What a feature that owns a kind of table adds to the table fill screen,
// which only hosts it. Each call is made on the UI thread and gives the work
// that the fill view model runs on the year pair's worker, with the stores
// the feature takes from the context; an empty function when the kind has
// nothing of that sort.
class FormTableFillExtension {
public:
    virtual ~FormTableFillExtension() = default;

    // Recalculates the table and gives its stored values after it; round:
    // the results are rounded (asked of calculated tables only).
    virtual std::function<CellValueMap()> recalculation(const AppContext &context,
                                                        const FormTableFillSummaryTable &table, bool round) const;
    // The per-organisation breakdown of a data cell (0-based data column and
    // row), its data row or its data column.
    virtual std::function<std::optional<FormTableSummaryBreakdownTable>()>
    breakdown(const AppContext &context, const FormTableFillSummaryTable &table, qint64 dataColumn, qint64 dataRow,
              FormTableSummaryBreakdownKind kind) const;
    // Bit 1 cell, 2 whole row, 4 whole column, per data cell key: the cells
    // the kind computes by a rule of its own.
    virtual std::function<QMap<QString, int>()> formulaMasks(const AppContext &context, qint64 tableId,
                                                             int dataColumns, int dataRows) const;
    // The menu of the kind; null when it has none.
    virtual FormTableFillMenuPart *menuPart(const std::shared_ptr<const AppContext> &context,
                                            FormTableFillMenuPart::Inputs inputs, QObject *parent) const;
};

// The kinds of table whose work lies outside the fill screen's own feature.
enum class FormTableFillKind { summary, calculated };

// The extensions, one per kind. A feature adds its own when it registers its
// screens (and a test that builds a fill view model without them, the same
// way); adding again replaces.
namespace form_table_fill_extensions {
void add(FormTableFillKind kind, std::shared_ptr<const FormTableFillExtension> extension);
// Null when no feature added one.
std::shared_ptr<const FormTableFillExtension> of(FormTableFillKind kind);
// The menu part of the kind, or one that is never offered.
FormTableFillMenuPart *menuPart(FormTableFillKind kind, const std::shared_ptr<const AppContext> &context,
                                FormTableFillMenuPart::Inputs inputs, QObject *parent);
} // namespace form_table_fill_extensions
