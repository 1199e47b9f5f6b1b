#pragma once

#include "features/form_controls/domain/control_comment_lookup.h"
#include "shared/data/control_record.h"
#include "shared/data/form_control_origin.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class FormControlsRepository;
class SerialExecutor;

// One control to write a comment for, with the form and table its
// generation uses and its kind.
struct ControlCommentJobItem {
    ControlRecord control;
    std::optional<QString> formName;
    std::optional<QString> tableName;
    FormControlKind kind = FormControlKind::intraTable;
};

struct ControlCommentJobResult {
    std::optional<QString> generated;
    std::optional<QString> error;
    bool blankSides = false;
    qint64 milliseconds = 0;
};

// What a run of comments came to: the controls done, and whether it was
// stopped before the end.
struct ControlCommentRun {
    QList<ControlCommentJobResult> results;
    bool cancelled = false;
};

// The store calls of the controls dialogs, the comment review and the comment
// runs: each runs on the year's serial executor on a store (or comment
// look-up) built for that call, and its future carries the failure.
class ControlCommandsViewModel {
public:
    using StoreFactory = std::function<std::shared_ptr<FormControlsRepository>()>;
    // Throws where the year's main database is not at hand (remote mode).
    using LookupFactory = std::function<std::shared_ptr<ControlCommentLookup>()>;

    ControlCommandsViewModel(std::shared_ptr<SerialExecutor> executor, StoreFactory store, LookupFactory commentLookup);

    // Whether calls can run at all (a year is open).
    bool isAvailable() const { return bool(_executor); }
    // The kind a stored control is of, by its form and table.
    static FormControlKind kindOf(const ControlRecord &control);

    QFuture<QList<ControlRecord>> searchByComment(QString substring) const;
    // Stores the control; the future holds it as written.
    QFuture<ControlRecord> updateControl(ControlRecord control, FormControlKind kind) const;
    // The comment the generator writes for a control's sides.
    QFuture<QString> generateComment(std::optional<QString> formName, std::optional<QString> tableName,
                                     FormControlKind kind, QString left, QString relation, QString right, QString cycl,
                                     QString comment, int year) const;
    // Comments for many controls, one after another with one look-up cache,
    // stoppable between two controls through cancel; progress(done, total,
    // control id) is called on the worker. Log lines go to logTag ("" for
    // none).
    QFuture<ControlCommentRun> generateComments(QList<ControlCommentJobItem> items, int year,
                                                std::shared_ptr<std::atomic<bool>> cancel,
                                                std::function<void(int done, int total, qint64 controlId)> progress,
                                                QString logTag) const;

private:
    std::shared_ptr<SerialExecutor> _executor;
    StoreFactory _store;
    LookupFactory _commentLookup;
};
