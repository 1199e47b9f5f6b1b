#pragma once

#include "features/form_controls/presentation/form_controls_screen_services.h"
#include "shared/data/control_record.h"

#include <QDialog>
#include <functional>
#include <optional>

class FormulaDecodeBinder;
class FormulaDecodePanel;
class QEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
template <typename T>
class OrvantaCompactRadioColumn;

// The modal editor of one saved control, opened by the comment review: the
// five texts, the decoding of the reference under the cursor, and a save
// straight through the store under the control's own kind.
class ControlRecordEditDialog : public QDialog {
    Q_OBJECT
public:
    ControlRecordEditDialog(const ControlRecord &control, const FormControlsWidgetServices &services,
                            QWidget *parent = nullptr);
    ~ControlRecordEditDialog() override;

    // The written record once "Сохранить" succeeded.
    const std::optional<ControlRecord> &saved() const { return _saved; }
    QString scopeSubtitle() const;
    FormulaDecodeControlKind decodeKind() const;
    // The reference as it is decoded: the cycle's rows or columns added
    // when the reference names none.
    QString mergeRefWithCycle(const QString &reference) const;

    QPlainTextEdit *leftField() const { return _left; }
    QPlainTextEdit *rightField() const { return _right; }
    QPlainTextEdit *cyclField() const { return _cycl; }
    QLineEdit *commentField() const { return _comment; }
    QPushButton *saveButton() const { return _saveButton; }
    const QString &relation() const { return _relation; }
    FormulaDecodeBinder *binder() const { return _binder; }
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The save ended (with an error text on failure).
    void saveFinished(const std::optional<QString> &error);

private:
    void setRelation(const QString &relation);

    ControlRecord _control;
    FormControlsWidgetServices _services;
    FormControlKind _kind;
    QString _relation;
    bool _saving = false;
    std::optional<ControlRecord> _saved;
    QPlainTextEdit *_left;
    QPlainTextEdit *_right;
    QPlainTextEdit *_cycl;
    QLineEdit *_comment;
    OrvantaCompactRadioColumn<QString> *_relations;
    FormulaDecodeBinder *_binder = nullptr;
    FormulaDecodePanel *_panel;
    QPushButton *_saveButton;
    QPushButton *_closeButton;
};

// Opens the dialog modally; the saved record, or none when it was closed
// without saving.
std::optional<ControlRecord> showControlRecordEditDialog(QWidget *parent, const ControlRecord &control,
                                                         const FormControlsWidgetServices &services);

// The same rule for the editors of the controls screen.
QString mergeReferenceWithCycle(const QString &reference, const QString &cycle);

// The relation column of a control's editors: the allowed signs with
// `relation` chosen.
void showControlRelations(OrvantaCompactRadioColumn<QString> *column, const QString &relation,
                          std::function<void(const QString &)> onChanged);

// A tap on a formula field (its focus coming in) makes it the decoded one;
// refilling the fields moves no focus and so decodes nothing.
void activateFocusedFormulaField(FormulaDecodeBinder *binder, const QObject *watched, const QEvent *event,
                                 const QPlainTextEdit *left, const QPlainTextEdit *right, const QPlainTextEdit *cycl);
