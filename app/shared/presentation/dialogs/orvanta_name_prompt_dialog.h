#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// Asks for a name: one single-line field "Название", focused and prefilled;
// "Сохранить" or Enter closes it with the trimmed text, "Отмена" or closing
// the window with nothing. Non-blocking: the answer arrives in onResult, only
// when a text was given and the parent still exists.
class OrvantaNamePromptDialog : public QDialog {
    Q_OBJECT
public:
    static OrvantaNamePromptDialog *ask(QWidget *parent, const QString &title, const QString &initialText,
                                        std::function<void(const QString &)> onResult);

    QLineEdit *field() const { return _field; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *cancelButton() const { return _cancel; }

private:
    OrvantaNamePromptDialog(QWidget *parent, const QString &title, const QString &initialText);

    QLineEdit *_field;
    QPushButton *_save;
    QPushButton *_cancel;
};
