#pragma once

#include "shared/data/form_data_catalog_records.h"

#include <QDialog>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class OrvantaDropdownButtonBase;

// The row above the form entry trees that shows which forms an organisation
// import takes and what it clears first: «ЛПУ» (the organisation's whole
// year) or «Выбранные формы» (only those forms).
class HospitalImportOptionsBar : public QWidget {
    Q_OBJECT
public:
    explicit HospitalImportOptionsBar(QWidget *parent = nullptr);

    void setState(const QString &chosenFormsText, bool clearChosenFormsOnly, bool hasChosenForms);
    void setOnClearModeChanged(std::function<void(bool)> onChanged);

    QLabel *formsLabel() const { return _forms; }
    OrvantaDropdownButtonBase *clearMode() const { return _mode; }

private:
    QLabel *_forms;
    OrvantaDropdownButtonBase *_mode;
    std::function<void(bool)> _onChanged;
};

// «Выбор форм для групповой загрузки»: the forms (by sort, then id) with a
// check box each and «Выбрать все». The choice is the checked names
// upper-cased; every form or none checked is the empty choice (all forms).
class HospitalImportFormsDialog : public QDialog {
    Q_OBJECT
public:
    HospitalImportFormsDialog(const QList<FormDataFormSummary> &forms, const QSet<QString> &currentChoiceUpper,
                              QWidget *parent = nullptr);

    QSet<QString> choice() const;
    QListWidget *list() const { return _list; }
    QCheckBox *selectAll() const { return _all; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggle(QListWidgetItem *item);
    void syncSelectAll();

    QList<FormDataFormSummary> _forms;
    QSet<QString> _unoffered;
    QListWidget *_list;
    QCheckBox *_all;
};

// The dialog run modally; none when cancelled.
std::optional<QSet<QString>> showHospitalImportFormsDialog(QWidget *parent, const QList<FormDataFormSummary> &forms,
                                                          const QSet<QString> &currentChoiceUpper);
