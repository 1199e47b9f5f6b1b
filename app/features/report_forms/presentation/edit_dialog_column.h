#pragma once

#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The frame the form and table edit dialogs share: a fixed-width column of
// labelled fields above a «Отмена» / «Сохранить» row, Enter in a text field
// saving like the button.
class EditDialogColumn
{
public:
    explicit EditDialogColumn(QDialog *dialog);

    QWidget *content() const { return _content; }
    QVBoxLayout *column() const { return _column; }

    QLineEdit *addLabelledLineEdit(const QString &label, const QString &text);
    void finish(const QList<QLineEdit *> &savingFields, const std::function<void()> &save);

private:
    QDialog *_dialog;
    QWidget *_content;
    QVBoxLayout *_column;
};
