#pragma once

#include <QDialog>

class QLabel;

// The modal dialog of a recalculation: a title, a line of text and an
// indeterminate bar, no buttons. Neither Escape nor the window's close
// button ends it; its owner closes it when the work is done.
class RecalculationProgressDialog : public QDialog {
    Q_OBJECT
public:
    RecalculationProgressDialog(QWidget *parent, const QString &title, const QString &text, int width);

    void setText(const QString &text);
    QString text() const;
    // Closes for real.
    void finish();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *_text;
    bool _finishing = false;
};
