#pragma once

#include "features/table_structure/presentation/table_axis_mutation_view_model.h"

#include <QHash>
#include <QWidget>
#include <memory>

class AppContext;
class OrvantaBreadcrumbBar;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QWidget;

// The review of one structural-edit batch: header, toolbar, the list of
// formula owners and the detail of the selected one. Leaves with true when
// the batch on screen is applied (back or «Закрыть»), false otherwise.
class TableAxisMutationReviewScreen : public QWidget {
    Q_OBJECT
public:
    TableAxisMutationReviewScreen(std::shared_ptr<const AppContext> context,
                                  std::shared_ptr<TableAxisMutationViewModel> viewModel, QWidget *parent = nullptr);
    ~TableAxisMutationReviewScreen() override;

private:
    void render();
    void renderHeader(const TableAxisMutationState &s);
    void renderList(const TableAxisMutationState &s);
    void renderDetail(const TableAxisMutationState &s);
    void buildDetail(const TableAxisMutationState &s, const std::optional<AxisMutationEntityGroup> &group);
    void updateDetail(const TableAxisMutationState &s, const AxisMutationEntityGroup &group);
    void leave(bool result);
    void onApply();

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<TableAxisMutationViewModel> _viewModel;
    OrvantaBreadcrumbBar *_breadcrumb = nullptr;
    QStackedLayout *_stack = nullptr;
    QLabel *_status = nullptr;
    QWidget *_ready = nullptr;
    QLabel *_title = nullptr;
    QLabel *_ops = nullptr;
    QLabel *_counts = nullptr;
    QLabel *_scan = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_onlyProblems = nullptr;
    QPushButton *_rebuild = nullptr;
    QPushButton *_discard = nullptr;
    QPushButton *_withWarnings = nullptr;
    QPushButton *_apply = nullptr;
    QPushButton *_rollback = nullptr;
    QPushButton *_close = nullptr;
    QListWidget *_list = nullptr;
    QWidget *_detail = nullptr;
    QVBoxLayout *_detailLayout = nullptr;
    // The detail's widgets live on one page, made anew only when another
    // group is selected or the group's shown items changed; any other state
    // updates them in place, so a widget's own signal never deletes it.
    struct DetailItemWidgets {
        QLabel *status = nullptr;
        QLabel *before = nullptr;
        QPlainTextEdit *editor = nullptr;
        QPushButton *redecode = nullptr;
        QLabel *decodeBefore = nullptr;
        QLabel *decodeAfter = nullptr;
    };
    QWidget *_detailPage = nullptr;
    QLabel *_detailTitle = nullptr;
    QCheckBox *_removeControl = nullptr;
    QLabel *_commentBefore = nullptr;
    QPlainTextEdit *_comment = nullptr;
    QList<DetailItemWidgets> _detailItems;
    std::optional<QString> _detailShape;
    QStringList _listKeys;
    bool _rendering = false;
};
