#pragma once

#include <QDialog>

#include <functional>

class QPushButton;

// "Удалить запись?": the record and everything nested in it. Only "Удалить"
// calls onConfirmed, and only while the parent still exists. Non-blocking.
class OrvantaDeleteConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    static OrvantaDeleteConfirmationDialog *ask(QWidget *parent, std::function<void()> onConfirmed);

    QPushButton *deleteButton() const { return _delete; }
    QPushButton *cancelButton() const { return _cancel; }

private:
    explicit OrvantaDeleteConfirmationDialog(QWidget *parent);

    QPushButton *_delete;
    QPushButton *_cancel;
};
