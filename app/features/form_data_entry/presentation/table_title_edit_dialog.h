#pragma once

#include "features/form_data_entry/domain/table_title_edit_form.h"

#include <QDialog>
#include <memory>

class FormTableTitleOrientedText;
class OrvantaCompactCheckbox;
template <typename T>
class OrvantaDropdownFormField;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TableTitleEditViewModel;

// Corrects one or several title cells of a table at once: text, font, size,
// bold, italic, vertical text, indent, alignment, and the height of their
// rows (as lines of text) and width of their columns. Values the cells do
// not share start mixed and stay each cell's own unless set. OK writes
// through the store on the executor, one write after another (titles,
// widths, heights) and ends accepted once all succeeded; a failed rule or
// write keeps the dialog open. Cancel, Escape or an OK with nothing to
// write end it rejected. The writes go through the table's title view model.
class TableTitleEditDialog : public QDialog {
    Q_OBJECT
public:
    TableTitleEditDialog(FormTableLayoutForEntry layout, TableTitleEditTargets targets,
                         std::shared_ptr<const TableTitleEditViewModel> titles, QWidget *parent = nullptr);

    const TableTitleEditForm &form() const { return _form; }
    bool isWriting() const { return _writing; }
    QPlainTextEdit *textField() const { return _textCtrl; }
    QLineEdit *fontSizeField() const { return _fontSizeCtrl; }
    QLineEdit *indentField() const { return _indentCtrl; }
    QLineEdit *lineCountField() const { return _lineCountCtrl; }
    QLineEdit *columnWidthField() const { return _columnWidthCtrl; }
    OrvantaCompactCheckbox *boldBox() const { return _boldBox; }
    OrvantaCompactCheckbox *italicBox() const { return _italicBox; }
    OrvantaCompactCheckbox *verticalBox() const { return _verticalBox; }
    OrvantaDropdownFormField<QString> *fontField() const { return _fontField; }
    FormTableTitleOrientedText *preview() const { return _preview; }
    QFrame *previewBox() const { return _previewBox; }
    QPushButton *okButton() const { return _ok; }
    QPushButton *cancelButton() const { return _cancel; }
    // The alignment icons, by code ("L", "C", "R" / "T", "C", "B").
    QWidget *horizontalIcon(const QString &code) const;
    QWidget *verticalIcon(const QString &code) const;

    void chooseFont(const QString &name);
    void chooseHorizontal(const QString &code);
    void chooseVertical(const QString &code);

signals:
    // A write of OK failed (the notice shows the text).
    void writeFailed(const QString &message);
    // A rule of OK failed (the notice shows the text).
    void validationFailed(const QString &message);

private:
    void apply();
    void refresh();
    void refreshFontField();

    TableTitleEditForm _form;
    std::shared_ptr<const TableTitleEditViewModel> _titles;
    bool _writing = false;
    bool _refreshing = false;

    FormTableTitleOrientedText *_preview = nullptr;
    QFrame *_previewBox = nullptr;
    QPlainTextEdit *_textCtrl = nullptr;
    QLineEdit *_fontSizeCtrl = nullptr;
    QLineEdit *_indentCtrl = nullptr;
    QLineEdit *_lineCountCtrl = nullptr;
    QLineEdit *_columnWidthCtrl = nullptr;
    OrvantaCompactCheckbox *_boldBox = nullptr;
    OrvantaCompactCheckbox *_italicBox = nullptr;
    OrvantaCompactCheckbox *_verticalBox = nullptr;
    QList<QWidget *> _flagIcons;
    QList<QWidget *> _horizontalIcons;
    QList<QWidget *> _verticalIcons;
    OrvantaDropdownFormField<QString> *_fontField = nullptr;
    QPushButton *_ok = nullptr;
    QPushButton *_cancel = nullptr;
};
