#pragma once

#include "shared/data/administration_record.h"
#include "shared/data/medical_type_record.h"

#include <QWidget>

#include <functional>
#include <optional>

class AdministrationMedicalTypeField;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The fields of the selected node: its title, and for a leaf its
// institution type, rural flag and external id. It keeps what the user
// typed until another node is chosen (or the tree reloads).
class AdministrationEditForm : public QWidget {
    Q_OBJECT
public:
    // done receives the error text of a failed save.
    using SaveCallback =
        std::function<void(const AdministrationRecord &, std::function<void(const std::optional<QString> &)> done)>;

    explicit AdministrationEditForm(QWidget *parent = nullptr);

    // refill: take the values from the record even when the same node is shown.
    void setInputs(const std::optional<AdministrationRecord> &record, bool isLeaf,
                   const QList<MedicalTypeDropdownRow> &options, bool refill);
    void setSaveCallback(SaveCallback save) { _save = std::move(save); }

    void save();
    bool isSaving() const { return _saving; }
    bool showsHint() const;

    QLineEdit *titleField() const { return _title; }
    AdministrationMedicalTypeField *typeField() const { return _type; }
    QCheckBox *ruralBox() const { return _rural; }
    QLineEdit *externalIdField() const { return _externalId; }
    QPushButton *saveButton() const { return _saveButton; }
    // The rows shown only for a leaf.
    QWidget *leafFields() const { return _leafFields; }

private:
    void fill();
    void setSaving(bool saving);

    std::optional<AdministrationRecord> _record;
    bool _isLeaf = false;
    bool _saving = false;
    SaveCallback _save;

    QStackedWidget *_stack;
    QLabel *_hint;
    QLineEdit *_title;
    QWidget *_leafFields;
    AdministrationMedicalTypeField *_type;
    QCheckBox *_rural;
    QLineEdit *_externalId;
    QPushButton *_saveButton;
    QProgressBar *_savingIndicator;
};
