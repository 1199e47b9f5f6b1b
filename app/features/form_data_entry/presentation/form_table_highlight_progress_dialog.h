#pragma once

#include "features/form_data_entry/domain/form_table_cell_highlight.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The modal progress of the controls highlight build: which control is being
// indexed and how far the build is. Neither a click beside it nor Escape
// closes it; the owner does once the build ends.
class FormTableHighlightProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormTableHighlightProgressDialog(QWidget *parent = nullptr);

    void setProgress(const FormTableHighlightBuildProgress &progress);
    const FormTableHighlightBuildProgress &progress() const { return _progress; }
    QLabel *labelLine() const { return _label; }
    QLabel *countLine() const { return _count; }
    QProgressBar *bar() const { return _bar; }

public slots:
    void reject() override;

private:
    FormTableHighlightBuildProgress _progress;
    QLabel *_label;
    QProgressBar *_bar;
    QLabel *_count;
};
