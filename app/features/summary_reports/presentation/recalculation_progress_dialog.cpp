/*
 * Shows a modal progress window that stays open until its owner calls finish(). Both ways a user
 * could dismiss it, reject() and the close event, check one flag that only finish() raises.
 */
#include "features/summary_reports/presentation/recalculation_progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

RecalculationProgressDialog::RecalculationProgressDialog(QWidget *parent, const QString &title, const QString &text,
                                                         int width)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    _text = new QLabel(text, this);
    _text->setWordWrap(true);
    layout->addWidget(_text);
    layout->addSpacing(12);
    auto *bar = new QProgressBar(this);
    // An empty range of 0 to 0 makes QProgressBar show a busy indicator instead of a share done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    setFixedWidth(width);
}

void RecalculationProgressDialog::setText(const QString &text)
{
    _text->setText(text);
}

QString RecalculationProgressDialog::text() const
{
    return _text->text();
}

void RecalculationProgressDialog::finish()
{
    // Raised before done(), so that a close event arriving during the closing is no longer
    // ignored.
    _finishing = true;
    done(QDialog::Accepted);
}

void RecalculationProgressDialog::reject()
{
    if (_finishing)
        QDialog::reject();
}

void RecalculationProgressDialog::closeEvent(QCloseEvent *event)
{
    if (!_finishing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
