/*
 * Declares the editor screen of one methodology's table together with the commands its menus run.
 * The commands share the current selection and the last ready state shown, and they reach the data
 * through the view model passed to the constructor. The accessors hand out widgets that the screen
 * goes on owning.
 */
#pragma once

#include "features/indicators/domain/methodology_axes.h"
#include "features/indicators/presentation/indicator_editor_view_model.h"

#include <QWidget>
#include <memory>
#include <optional>

class AppContext;
class FormulaDecodeBinder;
class FormulaDecodePanel;
class IndicatorMethodologyEditorGrid;
class OrvantaBreadcrumbBar;
class OrvantaMenuBarRow;
template <typename T>
class OrvantaDropdownButton;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The editor of one methodology's table: the grid, the edit field of the
// selected cell, search and replace over the formulas, and the decode
// panel of the reference under the caret. Every change goes through the view model.
class IndicatorMethodologyEditorScreen : public QWidget {
    Q_OBJECT
public:
    IndicatorMethodologyEditorScreen(std::shared_ptr<const AppContext> context, IndicatorEditorViewModel *viewModel,
                                     qint64 methodologyId, QWidget *parent = nullptr);
    ~IndicatorMethodologyEditorScreen() override;

    IndicatorMethodologyEditorGrid *grid() const { return _grid; }
    QPlainTextEdit *editField() const { return _edit; }
    QPushButton *saveButton() const { return _save; }
    QLineEdit *searchField() const { return _search; }
    QLineEdit *replaceField() const { return _replace; }
    QLabel *selectionLabel() const { return _selectionLabel; }
    OrvantaMenuBarRow *menu() const { return _menu; }
    // Names the visible page: loading, error, noAxes or ready.
    QString bodyKind() const;
    const std::optional<MethodologyCellRef> &selection() const { return _selection; }
    void setReplaceScope(IndicatorFormulaReplaceScope scope) { _scope = scope; }

    // The commands, as the menus run them (the context menu with the clicked cell).
    void select(const MethodologyCellRef &ref);
    void save();
    // For this and the next three commands, an empty ref or one that names no matching data axis
    // produces a notice and changes nothing.
    void insertRow(const std::optional<MethodologyCellRef> &ref, bool after);
    void insertColumn(const std::optional<MethodologyCellRef> &ref, bool after);
    void deleteRow(const std::optional<MethodologyCellRef> &ref);
    void deleteColumn(const std::optional<MethodologyCellRef> &ref);
    void replaceAll();
    QMenu *openContextMenu(const MethodologyCellRef &ref, const QPoint &globalPos);

    // The confirmation of a deletion; tests answer it themselves.
    std::function<void(const QString &title, const QString &text, std::function<void()> onYes)> confirm;

private:
    void render();
    void renderBody(const IndicatorEditorReady &ready);
    void setEditTextFromSelection();
    void notice(const QString &text);
    void failed(const std::optional<QString> &error);
    std::optional<qint64> sizeOfTitle(IndicatorTitleAxisType type, qint64 axis) const;
    // Points into _shown, so do not keep the result across a render; null means there is no such
    // title.
    const IndicatorAxisTitle *title(IndicatorTitleAxisType type, qint64 axis) const;

    std::shared_ptr<const AppContext> _context;
    // Owned by the screen through Qt parentage, set in the constructor.
    IndicatorEditorViewModel *_viewModel;
    qint64 _methodologyId;
    OrvantaBreadcrumbBar *_breadcrumb;
    QStackedWidget *_body;
    QLabel *_error;
    OrvantaMenuBarRow *_menu;
    IndicatorMethodologyEditorGrid *_grid;
    QLabel *_selectionLabel;
    QPlainTextEdit *_edit;
    QPushButton *_save;
    QLineEdit *_search;
    QLineEdit *_replace;
    OrvantaDropdownButton<IndicatorFormulaReplaceScope> *_scopeBox;
    // Stays null when the context provides no formula decoder, so test it before use.
    FormulaDecodeBinder *_binder = nullptr;
    FormulaDecodePanel *_decodePanel;
    // Empty until a cell is first selected.
    std::optional<MethodologyCellRef> _selection;
    IndicatorFormulaReplaceScope _scope = IndicatorFormulaReplaceScope::allFormulasInTable;
    // Hash of the data last loaded into the edit field; a different value makes renderBody reload
    // the text.
    size_t _dataSignature = 0;
    // Copy of the latest ready state. It is kept during loading or after an error, and is empty
    // before the first ready state.
    std::optional<IndicatorEditorReady> _shown;
};
