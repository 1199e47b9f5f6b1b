#pragma once

#include "features/form_controls/presentation/control_commands_view_model.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Writes comments for many controls through the commands view model, one
// after another with one look-up cache for the whole run, reporting its
// progress and stoppable between two controls. The UI stays free meanwhile.
class ControlCommentJob : public QObject {
    Q_OBJECT
public:
    // The look-up is built off the UI thread; it throws where comments cannot
    // be generated (no main database), which ends the run with that failure.
    explicit ControlCommentJob(std::shared_ptr<const ControlCommandsViewModel> commands, QObject *parent = nullptr);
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
    std::shared_ptr<const ControlCommandsViewModel> _commands;
    std::shared_ptr<std::atomic<bool>> _cancel = std::make_shared<std::atomic<bool>>(false);
    QString _logTag;
    bool _running = false;
};
