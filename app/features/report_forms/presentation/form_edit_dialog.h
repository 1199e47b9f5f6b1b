#pragma once

#include "features/report_forms/data/form_record.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// What the form dialog closes with.
struct FormEditResult {
    bool calculated = false;
    QString formName;
    QString title;
};

// Creates or edits a form's name, title and calculated flag, and shows its
// structure hash once the caller hands it in. Writes nothing itself.
class FormEditDialog : public QDialog {
    Q_OBJECT
public:
    // hashRequested: the caller computes the hash and reports it through
    // setHash or setHashError.
    explicit FormEditDialog(const std::optional<FormRecord> &form, bool hashRequested, QWidget *parent = nullptr);

    void setHash(const QString &hash);
    void setHashError(const QString &error);
    // Validates and closes with the result, or shows the notice and stays.
    void save();
    const std::optional<FormEditResult> &result() const { return _result; }

    QLineEdit *nameField() const { return _name; }
    QLineEdit *titleField() const { return _title; }
    QCheckBox *calculatedBox() const { return _calculated; }
    QLabel *hashLabel() const { return _hash; }
    QToolButton *copyButton() const { return _copy; }
    // The hash as received (what the copy button copies).
    const QString &hashText() const { return _hashText; }

private:
    QLineEdit *_name;
    QLineEdit *_title;
    QCheckBox *_calculated;
    QLabel *_hash = nullptr;
    QToolButton *_copy = nullptr;
    QString _hashText;
    std::optional<FormEditResult> _result;
};
