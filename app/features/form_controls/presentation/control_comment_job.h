#pragma once

#include "features/form_controls/domain/control_comment_lookup.h"
#include "shared/data/control_record.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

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

// Writes comments for many controls on the year's serial executor, one
// after another with one look-up cache for the whole run, reporting its
// progress and stoppable between two controls. The UI stays free meanwhile.
class ControlCommentJob : public QObject {
    Q_OBJECT
public:
    // lookup is built on the executor; it throws where comments cannot be
    // generated (no main database), which ends the run with that failure.
    ControlCommentJob(std::shared_ptr<SerialExecutor> executor,
                      std::function<std::shared_ptr<ControlCommentLookup>()> lookup, QObject *parent = nullptr);
    ~ControlCommentJob() override;

    // Log lines of the run go to this tag ("" for none).
    void setLogTag(const QString &tag) { _logTag = tag; }
    void start(QList<ControlCommentJobItem> items, int year);
    void cancel();
    bool isRunning() const { return _running; }

signals:
    void progress(int done, int total, qint64 controlId);
    // cancelled: stopped before the end (results cover the controls done).
    void finished(const QList<ControlCommentJobResult> &results, bool cancelled);
    // The run could not start or broke off (the look-up, the database).
    void failed(const QString &error);

private:
    std::shared_ptr<SerialExecutor> _executor;
    std::function<std::shared_ptr<ControlCommentLookup>()> _lookup;
    std::shared_ptr<std::atomic<bool>> _cancel = std::make_shared<std::atomic<bool>>(false);
    QString _logTag;
    bool _running = false;
};
