#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// A yes-or-no question of the table fill screen's data operations.
struct FormTableQuestion {
    QString title;
    QString text;
    QString rejectLabel;
    // The filled button.
    QString acceptLabel;
    // The accepting button destroys data: Enter then answers no.
    bool destructive = false;

    bool operator==(const FormTableQuestion &) const = default;

    static FormTableQuestion clearTable(bool summaryTable);
    static FormTableQuestion recalculateTable();
    static FormTableQuestion roundResults();
    static FormTableQuestion importFromExcel();
    static FormTableQuestion importFromTransferFile();
};

// Asks modally; true only when the accepting button was pressed (a dialog
// closed without an answer counts as no).
bool askFormTableQuestion(QWidget *parent, const FormTableQuestion &question);

// The modal progress of a summary table's recalculation. Neither a click
// beside it nor Escape closes it; the owner does once the store answers.
class FormTableRecalculationProgressDialog : public QDialog {
    Q_OBJECT
public:
    FormTableRecalculationProgressDialog(bool calculated, QWidget *parent = nullptr);

    QString line() const;

public slots:
    void reject() override;

private:
    QLabel *_line;
};
