#pragma once

#include "features/table_structure/data/local_table_axis_mutation_planner.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class FormTableFillViewModel;
class QLabel;
class QWidget;
struct TitleEditCellAction;

// The structure edit road of the table fill screen: the «Структура» menu,
// the draft banner, the count and distance prompts, the progress dialog,
// the journal list and the review, and the planned titles of new rows and
// columns. Offered in admin mode only; the operations themselves tell when
// the program works through the server.
class FormTableStructureEditController : public QObject {
    Q_OBJECT
public:
    struct Host {
        // The focus cell of the grid as shown (0-based row, column).
        std::function<std::optional<std::pair<int, int>>()> focusCell;
        std::function<void(const QString &)> notice;
        // Reloads the whole table (layout, titles, values).
        std::function<void()> reloadTable;
        // Whether the table is one structure editing is offered for (an
        // organisation's table, a calculated form's, or a summary table
        // opened from the calculated forms).
        std::function<bool()> tableKindAllows;
    };

    FormTableStructureEditController(std::shared_ptr<const AppContext> context, FormTableFillViewModel *viewModel,
                                     QWidget *screen, Host host);

    bool isOffered() const;
    OrvantaMenuEntry menu();
    // The banner line under the breadcrumb bar; kept in step by refresh().
    QWidget *banner() const { return _banner; }
    void refresh();
    void openJournal();
    // The planned title prompts of a row or column the draft inserts.
    void editDraftTitle(const TitleEditCellAction &action);

    // Tests answer the prompts instead of a user.
    std::function<std::optional<int>(const QString &title)> promptNumber;
    std::function<std::optional<QString>(const QString &title, const QString &hint, const QString &text)> promptText;
    std::function<std::optional<int>(const QStringList &items)> chooseBatch;

signals:
    void structureEditFinished(bool planned);
    void offeredChanged();

private:
    void runAxisMutation(bool rows, bool after, bool remove, bool fixedZone);
    void runRowMove(bool up);
    void plan(const TableAxisMutationPlanRequest &request, const QString &progressText);

    std::shared_ptr<const AppContext> _context;
    FormTableFillViewModel *_viewModel;
    QPointer<QWidget> _screen;
    Host _host;
    QWidget *_banner = nullptr;
    QLabel *_bannerText = nullptr;
    bool _busy = false;
};
