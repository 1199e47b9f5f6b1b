#pragma once

#include "features/report_levels/data/sub_report.h"

#include <QDialog>
#include <optional>

class QLabel;
class ReportLevelsViewModel;
class QLineEdit;
class QPushButton;

// Creates a report level (with its data file) or renames one. The dialog is
// accepted only when something was saved.
class SubReportTitleDialog : public QDialog {
    Q_OBJECT
public:
    // level: none creates a new level.
    // levels: saves the title; it outlives the dialog.
    SubReportTitleDialog(const ReportLevelsViewModel &levels, std::optional<SubReport> level,
                         QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    QLabel *errorLabel() const { return _error; }
    QPushButton *submitButton() const { return _submit; }
    bool saving() const { return _saving; }

    void submit();

signals:
    void finishedWork();

private:
    void setSaving(bool saving);
    void showError(const QString &text);

    const ReportLevelsViewModel &_levels;
    std::optional<SubReport> _level;
    QLineEdit *_field;
    QLabel *_error;
    QPushButton *_cancel;
    QPushButton *_submit;
    bool _saving = false;
};

bool showCreateSubReportDialog(QWidget *parent, const ReportLevelsViewModel &levels);
bool showEditSubReportTitleDialog(QWidget *parent, const ReportLevelsViewModel &levels, const SubReport &level);
