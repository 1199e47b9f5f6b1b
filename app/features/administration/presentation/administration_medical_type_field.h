#pragma once

#include "shared/data/medical_type_record.h"

#include <QFrame>

#include <functional>

class QLabel;
class QMenu;

// The institution type of an organisation: its label without the tree's
// hyphens, and a menu of every type on a click (types with subtypes are
// disabled and bold, the current one highlighted; a type missing from the
// options ends the menu as "<id> (нет в справочнике типов)").
class AdministrationMedicalTypeField : public QFrame {
    Q_OBJECT
public:
    explicit AdministrationMedicalTypeField(QWidget *parent = nullptr);

    void setOptions(const QList<MedicalTypeDropdownRow> &options);
    void setTypeId(qint64 typeId);
    qint64 typeId() const { return _typeId; }
    void setOnChosen(std::function<void(qint64)> onChosen);

    QString shownText() const;
    // Opens the menu as a click does.
    QMenu *openMenu();

    static QString missingLabel(qint64 typeId);
    // The option label without its leading hyphens and the blanks after them.
    static QString plainLabel(const QString &displayLabel);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();

    QList<MedicalTypeDropdownRow> _options;
    qint64 _typeId = 0;
    std::function<void(qint64)> _onChosen;
    QLabel *_label;
};
