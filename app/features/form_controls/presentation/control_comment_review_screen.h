#pragma once

#include "features/form_controls/presentation/form_controls_screen_services.h"
#include "shared/data/control_record.h"

#include <QList>
#include <QWidget>
#include <optional>

class ControlCommentJob;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// One control of a review: its stored and its generated comment.
struct CommentReviewRow {
    ControlRecord control;
    std::optional<QString> generated;
    std::optional<QString> error;
    bool mismatch = false;
    QString scope;

    bool canReplace() const { return mismatch && generated && !error && control.id; }
    void refreshMismatch();
    void refreshScope();
    static bool computeMismatch(const QString &stored, const std::optional<QString> &generated,
                                const std::optional<QString> &error);
    static QString computeScopeLabel(const ControlRecord &control);
};

// "Сверка комментариев" ("/control-comment-review"): finds the controls whose
// comment holds a text, writes each one's comment anew, shows both, marks
// the ones that disagree, and replaces stored comments one by one, by
// selection or by page, or opens a control in the edit dialog. The
// generation runs off the UI thread with a progress dialog that stops it.
class ControlCommentReviewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;

    explicit ControlCommentReviewScreen(FormControlsScreenServices services, QWidget *parent = nullptr);
    ~ControlCommentReviewScreen() override;

    void runCheck();
    void setOnlyMismatches(bool on);
    void goToPage(int page);
    void clickRow(int indexOnPage, Qt::KeyboardModifiers modifiers);
    void replaceRow(qint64 id, std::function<void()> done = {});
    void replaceSelection();
    void replacePage();
    void openDetails(int indexOnPage);
    // The row menu's item text for a right click on that row.
    QString rowMenuText(int indexOnPage);

    QLineEdit *searchField() const { return _search; }
    QPushButton *checkButton() const { return _check; }
    QCheckBox *onlyMismatchesBox() const { return _only; }
    QString statusText() const;
    QString listMessage() const;
    QString pageText() const;
    bool pagerShown() const;
    bool isRunning() const { return _running; }
    bool isReady() const { return _ready; }
    const QList<CommentReviewRow> &rows() const { return _rows; }
    QList<const CommentReviewRow *> pageRows() const;
    const QList<qint64> &selection() const { return _selection; }
    int page() const { return _page; }
    int pageCount() const;
    QPushButton *nextButton() const { return _next; }

signals:
    // A check or a replacement ended and the screen shows its result.
    void settled();

private:
    void rebuildFilteredRows(bool resetPage = true);
    void refreshStatus();
    void rebuildList();
    void notice(const QString &text);
    void setRunning(bool running);

    FormControlsWidgetServices _services;
    QLineEdit *_search;
    QPushButton *_check;
    QCheckBox *_only;
    QLabel *_status;
    QWidget *_pager;
    QPushButton *_prev;
    QLabel *_pageLabel;
    QPushButton *_next;
    QPushButton *_replacePage;
    QLabel *_message;
    QScrollArea *_scroll;
    QWidget *_listHost = nullptr;
    ControlCommentJob *_job = nullptr;
    QProgressDialog *_progress = nullptr;

    QList<CommentReviewRow> _rows;
    QList<int> _filtered;
    QList<qint64> _selection;
    int _anchor = 0;
    int _page = 0;
    bool _running = false;
    bool _ready = false;
    bool _onlyMismatches = true;
    std::optional<QString> _statusText;
    int _found = 0;
    int _mismatching = 0;
};
