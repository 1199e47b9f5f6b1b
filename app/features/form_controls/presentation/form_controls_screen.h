#pragma once

#include "features/form_controls/data/control_replace_scope.h"
#include "features/form_controls/presentation/control_editor.h"
#include "features/form_controls/presentation/form_controls_screen_services.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class BulkReplaceInMarkedPanel;
class CommentAuditPanel;
class ControlCommentJob;
class FormControlsDenseList;
class FormControlsFilterBar;
class FormControlsViewModel;
class FormulaDecodeBinder;
class FormulaDecodePanel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QStackedWidget;
class QToolButton;
struct FormControlsReady;

// The editor of the year's control rules ("/form-controls"): the filter bar,
// the dense list, the editor of one control with the decoding of the
// reference under the cursor, the commands, the exchange file, and in admin
// mode the comment tools. Every data operation goes through the view model;
// the screen keeps only the texts being edited and turns results into notices.
class FormControlsScreen : public QWidget {
    Q_OBJECT
public:
    FormControlsScreen(std::shared_ptr<FormControlsViewModel> viewModel, FormControlsScreenServices services,
                       QWidget *parent = nullptr);
    ~FormControlsScreen() override;

    FormControlsViewModel *viewModel() const { return _viewModel.get(); }
    bool editorLocked() const { return _editor->locked(); }
    bool adminMode() const;

    // The commands, as the buttons run them.
    void save();
    void deleteConfirmed();
    void normalizeEditingInPlace();
    void copy();
    void paste();
    void replaceInMarked();
    void exportEntireControlsTable();
    void exportFilteredList();
    void exportAllControlsForForm();
    void importControls();
    void deleteAllControlsForFormConfirmed();
    void generateComment();
    void auditComments();
    void replaceAllMismatchedComments();
    void replaceOneComment(qint64 id, const QString &comment);
    void showSyntaxDialog();

    // The word after the count in "Комментарий будет заменён у n …".
    static QString controlsWord(int n);
    // The file name an export suggests.
    static QString suggestedFileName(const QString &kind, const std::optional<QString> &formName);

    // Parts, for tests and screenshots.
    FormControlsFilterBar *filterBar() const { return _filterBar; }
    FormControlsDenseList *denseList() const { return _list; }
    BulkReplaceInMarkedPanel *bulkPanel() const { return _bulk; }
    CommentAuditPanel *auditPanel() const { return _audit; }
    ControlEditor *editor() const { return _editor; }
    QPlainTextEdit *leftField() const { return _editor->leftField(); }
    QPlainTextEdit *rightField() const { return _editor->rightField(); }
    QPlainTextEdit *cyclField() const { return _editor->cyclField(); }
    QLineEdit *commentField() const { return _editor->commentField(); }
    QPushButton *button(const QString &text) const;
    const QString &relation() const { return _editor->relation(); }
    void setRelation(const QString &relation);
    const QList<qint64> &mismatchOrder() const { return _mismatchOrder; }
    const QHash<qint64, QString> &mismatches() const { return _mismatches; }
    FormulaDecodeBinder *binder() const { return _editor->binder(); }
    FormulaDecodePanel *decodePanel() const { return _editor->decodePanel(); }
    QLabel *hintLabel() const { return _hint; }
    std::optional<QString> hoverPreview() const { return _editor->hoverPreview(); }

signals:
    // A command finished and showed its notice (or none).
    void commandFinished(const QString &notice);

private:
    void buildReady(QWidget *page);
    void onStateChanged();
    void refreshAdminParts();
    void notice(const QString &text, int ms = 4000);
    void persistOvtExport(const std::optional<QString> &content, const std::optional<QString> &error,
                          const QString &suggestedName, const QString &successText);
    std::optional<QString> contextFormName() const;
    std::optional<QString> contextTableName() const;
    void startJob(const QList<struct ControlCommentJobItem> &items, int year, const QString &title,
                  std::function<void(const QList<struct ControlCommentJobResult> &, bool)> done);

    std::shared_ptr<FormControlsViewModel> _viewModel;
    FormControlsWidgetServices _services;
    QStackedWidget *_stack;
    QLabel *_errorLabel;
    FormControlsFilterBar *_filterBar = nullptr;
    QLabel *_hint = nullptr;
    FormControlsDenseList *_list = nullptr;
    BulkReplaceInMarkedPanel *_bulk = nullptr;
    CommentAuditPanel *_audit = nullptr;
    ControlEditor *_editor = nullptr;
    ControlCommentJob *_job = nullptr;
    QProgressDialog *_progress = nullptr;

    ControlReplaceScope _scope = ControlReplaceScope::everywhere;
    QHash<qint64, QString> _mismatches;
    QList<qint64> _mismatchOrder;
    bool _auditRunning = false;
    std::optional<QString> _lastJobError;
    bool _shownError = false;
};
