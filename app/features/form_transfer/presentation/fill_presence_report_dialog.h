#pragma once

#include "features/form_transfer/domain/fill_presence_report.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// «Справка о наличии информации в ЛПУ»: the lines by form and section, and
// «В Excel», which opens or saves the report as a workbook.
class FillPresenceReportDialog : public QDialog {
    Q_OBJECT
public:
    FillPresenceReportDialog(FillPresenceReport report, QWidget *parent = nullptr);

    QTableWidget *table() const { return _table; }
    QPushButton *excelButton() const { return _excel; }
    // The export «В Excel» runs; answers its notice (none when cancelled).
    std::optional<QString> exportToExcel();

private:
    FillPresenceReport _report;
    QTableWidget *_table;
    QPushButton *_excel;
};

void showFillPresenceReportDialog(QWidget *parent, const FillPresenceReport &report);
