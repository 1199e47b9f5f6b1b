#pragma once

#include "features/report_forms/data/form_table_record.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;

// What the table dialog closes with.
struct FormTableEditResult {
    bool floatType = false;
    qint64 scan = 0;
    QString tableName;
    QString title;
};

// Creates or edits a table's name, title, number format and calculation
// order. Writes nothing itself.
class FormTableEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormTableEditDialog(const std::optional<FormTableRecord> &table, QWidget *parent = nullptr);

    void save();
    const std::optional<FormTableEditResult> &result() const { return _result; }

    QLineEdit *nameField() const { return _name; }
    QLineEdit *titleField() const { return _title; }
    QCheckBox *floatBox() const { return _float; }
    QCheckBox *scanBox() const { return _scanBox; }

private:
    QLineEdit *_name;
    QLineEdit *_title;
    QCheckBox *_float;
    QCheckBox *_scanBox;
    // A stored order other than 0 and 1 is kept until the box is changed.
    qint64 _scan = 0;
    std::optional<FormTableEditResult> _result;
};
