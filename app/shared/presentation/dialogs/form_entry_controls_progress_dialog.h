#pragma once

#include "shared/data/form_entry_controls_check_progress.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The modal progress of every long job of the form-level screens: the step's
// text, a bar (indeterminate while the total is unknown), «<done> / <total>»
// and «Прервать», which runs the cancel action and closes the dialog at once.
// Escape and a click beside it do not close it; the owner does when the job
// ends. Progress may be posted from any thread.
class FormEntryControlsProgressDialog : public QDialog {
    Q_OBJECT
public:
    FormEntryControlsProgressDialog(const QString &title, std::function<void()> onCancel, QWidget *parent = nullptr);

    void setProgress(const FormEntryControlsCheckProgress &progress);
    // Thread-safe: queues the value for the dialog's thread (dropped once
    // the dialog is gone).
    static std::function<void(const FormEntryControlsCheckProgress &)> poster(FormEntryControlsProgressDialog *dialog);

    const FormEntryControlsCheckProgress &progress() const { return _progress; }
    QLabel *textLine() const { return _text; }
    QLabel *countLine() const { return _count; }
    QProgressBar *bar() const { return _bar; }
    QPushButton *cancelButton() const { return _cancel; }
    bool cancelled() const { return _cancelled; }

    // Ends the dialog when the job is over (closed now, freed later).
    void finish();

public slots:
    void reject() override;

private:
    FormEntryControlsCheckProgress _progress;
    std::function<void()> _onCancel;
    QLabel *_text;
    QProgressBar *_bar;
    QLabel *_count;
    QPushButton *_cancel;
    bool _cancelled = false;
};
