/*
 * Declares the screen widget and the small types that describe what is selected in its matrix. The
 * screen keeps the view model's data only as a copy of what was last drawn, to notice when a
 * selection no longer fits. Child widgets are held as plain pointers and belong to Qt's parent
 * chain, so callers must not delete what the accessors return.
 */
#pragma once

#include "features/indicators/presentation/indicators_output_view_model.h"
#include "features/indicators/presentation/indicators_screen_services.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <variant>

class AppContext;
class OrvantaBreadcrumbBar;
class OrvantaMenuBarRow;
class OrvantaReadOnlyTableOverlayController;
class OrvantaTreeView;
template <typename T>
class OrvantaDropdownButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// "Показатели": the slice, the objects of the slice and the methodology are
// chosen, the matrix is calculated and shown, split by organisation and
// exported to Excel and Word. It computes nothing itself.
class IndicatorsOutputScreen : public QWidget {
    Q_OBJECT
public:
    struct SelNone {
        bool operator==(const SelNone &) const = default;
    };
    // Both values are axis indexes and not table positions, so they can be passed to the view
    // model as they are.
    struct SelCell {
        qint64 row = 0, column = 0;
        bool operator==(const SelCell &) const = default;
    };
    struct SelRow {
        qint64 row = 0;
        bool operator==(const SelRow &) const = default;
    };
    struct SelCol {
        qint64 column = 0;
        bool operator==(const SelCol &) const = default;
    };
    using Selection = std::variant<SelNone, SelCell, SelRow, SelCol>;

    // The view model must not be null; the screen becomes its parent and deletes it.
    IndicatorsOutputScreen(std::shared_ptr<const AppContext> context, IndicatorsOutputViewModel *viewModel,
                           IndicatorsScreenServices services = IndicatorsScreenServices::defaults(),
                           QWidget *parent = nullptr);
    ~IndicatorsOutputScreen() override;

    OrvantaTreeView *entityTree() const { return _entities; }
    OrvantaTreeView *methodologyTree() const { return _methodologies; }
    QPushButton *calculateButton() const { return _calculate; }
    QTableWidget *matrixTable() const { return _table; }
    QLabel *messageLabel() const { return _message; }
    QString matrixText() const;
    OrvantaReadOnlyTableOverlayController *breakdownPanel() const { return _panel; }
    OrvantaDropdownButton<IndicatorsViewSlice> *sliceBox() const { return _slice; }
    const Selection &selection() const { return _selection; }
    // Positions count the title row and title column, so the first number is at 1, 1.
    void selectMatrixAt(int tableRow, int tableColumn);

    void breakdown(IndicatorsOutputBreakdownKind kind);
    void exportExcel();
    void exportWord();
    QString methodologyStem() const;

private:
    void render();
    void renderReady(const IndicatorsOutputReady &ready);
    void renderMatrix(const IndicatorsOutputReady &ready);
    void tintMatrix();
    void notice(const QString &text);

    std::shared_ptr<const AppContext> _context;
    // Child of this screen, set in the constructor.
    IndicatorsOutputViewModel *_viewModel;
    IndicatorsScreenServices _services;
    OrvantaBreadcrumbBar *_breadcrumb;
    // Page numbers: 0 error, 1 loading, 2 ready.
    QStackedWidget *_body;
    QLabel *_error;
    OrvantaDropdownButton<IndicatorsViewSlice> *_slice;
    QPushButton *_calculate;
    QProgressBar *_busy;
    OrvantaTreeView *_entities;
    OrvantaTreeView *_methodologies;
    QLabel *_message;
    // Page numbers: 0 hint, 1 error, 2 no axes, 3 table.
    QStackedWidget *_matrixStack;
    QLabel *_matrixHint;
    QLabel *_matrixError;
    OrvantaMenuBarRow *_menu;
    QTableWidget *_table;
    OrvantaReadOnlyTableOverlayController *_panel;
    Selection _selection = SelNone{};
    // Together with _shownMatrix, tells renderMatrix() whether _selection still applies.
    std::optional<qint64> _shownMethodology;
    std::optional<IndicatorComputedMatrix> _shownMatrix;
    // Valid for the table once a matrix without an error has been drawn.
    MethodologyAxesForDisplay _axes;
};
