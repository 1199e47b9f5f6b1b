#pragma once

#include "features/summary_reports/presentation/summary_reports_view_model.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class OrvantaMenuBarRow;
class QLabel;
class QListWidget;
class QStackedWidget;
class RecalculationProgressDialog;
class SummaryAdminCheckTree;

// The header fields of "Корректировка сводного отчёта".
struct SummaryReportHeaderAnswer {
    QString title;
    QString orvanta1Id;
    bool useForCalculatedForms = false;
};

// The dialogs and pickers of the summary reports screen; tests put their own in.
struct SummaryReportsScreenDialogs {
    std::function<std::optional<QString>(QWidget *)> askNewTitle = showNewTitle;
    std::function<std::optional<SummaryReportHeaderAnswer>(QWidget *, const SummaryReport &)> askHeader = showHeader;
    // A question with a refusing and an accepting button.
    std::function<bool(QWidget *, const QString &title, const QString &text, const QString &no, const QString &yes)>
        confirm = showConfirm;
    std::function<std::optional<QString>(QWidget *)> pickImportFile = showImportPicker;
    std::function<std::optional<QString>(QWidget *, const QString &suggestedName)> pickExportPath = showExportPicker;

    static std::optional<QString> showNewTitle(QWidget *parent);
    static std::optional<SummaryReportHeaderAnswer> showHeader(QWidget *parent, const SummaryReport &report);
    static bool showConfirm(QWidget *parent, const QString &title, const QString &text, const QString &no,
                            const QString &yes);
    static std::optional<QString> showImportPicker(QWidget *parent);
    static std::optional<QString> showExportPicker(QWidget *parent, const QString &suggestedName);
};

// "Формирование и контроль сводных отчётов": the visible summary reports,
// their headers and compositions, and the commands on their figures.
class SummaryReportsScreen : public QWidget {
    Q_OBJECT
public:
    using Dialogs = SummaryReportsScreenDialogs;

    SummaryReportsScreen(std::shared_ptr<const AppContext> context, std::shared_ptr<SummaryReportsViewModel> viewModel,
                         Dialogs dialogs = {}, QWidget *parent = nullptr);
    ~SummaryReportsScreen() override;

    const QList<qint64> &selection() const { return _selection; }
    const QSet<qint64> &draft() const { return _draft; }
    bool isRecalculating() const { return _recalculating; }
    OrvantaMenuBarRow *menuBar() const { return _menu; }
    QListWidget *list() const { return _list; }
    SummaryAdminCheckTree *checkTree() const { return _tree; }
    QLabel *listHint() const { return _listHint; }
    QLabel *treeHint() const { return _treeHint; }
    QLabel *errorLabel() const { return _error; }
    RecalculationProgressDialog *progressDialog() const;

    // A click on a row with the keyboard state of the moment.
    void tapReport(int row, Qt::KeyboardModifiers modifiers);
    void doubleTapReport(int row);
    // A change of the ticked set in the check tree.
    void onCompositionChanged(const QSet<qint64> &ticked);

    void onAdd();
    void onCorrect();
    void onDelete();
    void onShow();
    void onRecalculate();
    void onImport();
    void onExport();

    // The default stem of an exported file: the title with the characters
    // file names cannot hold replaced by "_", "summary" when blank.
    static QString legacyExportStem(const QString &title);
    // .rps (true), .rpd (false) or neither, by the name or the path.
    static std::optional<bool> classifyLegacyFile(const QString &path);

signals:
    // A recalculation run ended (tests wait for it).
    void recalculationFinished(bool ok);
    void commandFinished();

private:
    void render();
    void buildMenuBar();
    void syncDraftFromSelection();
    std::optional<qint64> single() const;
    bool listed(qint64 id) const;
    void runRecalculate(const QList<qint64> &ids, const QString &title, const std::optional<QString> &doneMessage,
                        std::function<void(bool)> then);
    void failed(const QString &what, const QString &error);
    void writeExport(qint64 id, const QByteArray &rps);

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<SummaryReportsViewModel> _viewModel;
    Dialogs _dialogs;
    QList<qint64> _selection;
    std::optional<int> _anchor;
    QSet<qint64> _draft;
    bool _recalculating = false;
    quint64 _seenGeneration = 0;
    QPointer<RecalculationProgressDialog> _progress;

    QStackedWidget *_pages;
    OrvantaMenuBarRow *_menu;
    QLabel *_error;
    QLabel *_listHint;
    QListWidget *_list;
    QStackedWidget *_right;
    QLabel *_treeHint;
    SummaryAdminCheckTree *_tree;
};
