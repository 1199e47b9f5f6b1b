#pragma once

#include "features/indicators/presentation/indicators_screen_services.h"
#include "features/indicators/presentation/methodology_tree_view_model.h"

#include "shared/presentation/master_detail/orvanta_master_detail_screen.h"

#include <memory>

class AppContext;
class OrvantaMenuBarRow;
class OrvantaMenuDeleteAction;
class OrvantaTreeView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QProgressBar;
class QStackedWidget;

// "Методика расчёта показателей": the methodology tree with its menu, the
// name form of the selected node, and the methodology file in and out.
class MethodologyTreeScreen : public OrvantaMasterDetailScreen {
    Q_OBJECT
public:
    MethodologyTreeScreen(std::shared_ptr<const AppContext> context, MethodologyTreeViewModel *viewModel,
                          IndicatorsScreenServices services = IndicatorsScreenServices::defaults(),
                          QWidget *parent = nullptr);

    OrvantaTreeView *tree() const { return _tree; }
    OrvantaMenuBarRow *menu() const { return _menu; }
    QPlainTextEdit *nameField() const { return _name; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *formulasButton() const { return _formulas; }

    // The commands of the menu, also for tests.
    void exportSelected();
    void importIntoSelected();
    void importFileAt(qint64 id, const QString &path);
    QMenu *openNodeMenu(qint64 id, const QPoint &globalPos);
    // "A/B: C?" gives "A_B_ C_.stt".
    static QString proposedFileName(const QString &title);

private:
    void render();
    void rebuildMenu();
    void renderForm();
    void saveName();
    void openEditor(qint64 id);
    void notice(const QString &text);
    const IndicatorMethodologyRecord *selectedRecord() const;

    std::shared_ptr<const AppContext> _context;
    MethodologyTreeViewModel *_viewModel;
    IndicatorsScreenServices _services;
    OrvantaMenuBarRow *_menu;
    OrvantaMenuDeleteAction *_delete;
    OrvantaTreeView *_tree;
    QStackedWidget *_form;
    QPlainTextEdit *_name;
    QPushButton *_save;
    QProgressBar *_saving;
    QPushButton *_formulas;
    std::optional<qint64> _formFor;
    bool _savingNow = false;
};
