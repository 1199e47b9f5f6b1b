#include "shared/presentation/dialogs/form_entry_controls_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

FormEntryControlsProgressDialog::FormEntryControlsProgressDialog(const QString &title, std::function<void()> onCancel,
                                                                 QWidget *parent)
    : QDialog(parent), _onCancel(std::move(onCancel))
{
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    _text = new QLabel(this);
    _text->setWordWrap(true);
    _text->setFixedWidth(360);
    layout->addWidget(_text);
    _bar = new QProgressBar(this);
    _bar->setTextVisible(false);
    _bar->setFixedWidth(360);
    layout->addWidget(_bar);
    _count = new QLabel(this);
    _count->setAlignment(Qt::AlignRight);
    layout->addWidget(_count);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("Прервать"), this);
    buttons->addWidget(_cancel);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        _cancelled = true;
        if (_onCancel)
            _onCancel();
        done(QDialog::Rejected);
    });
    setProgress({QStringLiteral("Подготовка…"), 0, 0});
}

void FormEntryControlsProgressDialog::setProgress(const FormEntryControlsCheckProgress &progress)
{
    _progress = progress;
    _text->setText(progress.text);
    if (progress.total < 1) {
        _bar->setRange(0, 0);
        _count->hide();
    } else {
        _bar->setRange(0, 1000);
        _bar->setValue(int(progress.fraction() * 1000));
        _count->setText(QStringLiteral("%1 / %2").arg(progress.done).arg(progress.total));
        _count->show();
    }
}

std::function<void(const FormEntryControlsCheckProgress &)>
FormEntryControlsProgressDialog::poster(FormEntryControlsProgressDialog *dialog)
{
    QPointer<FormEntryControlsProgressDialog> guard(dialog);
    return [guard](const FormEntryControlsCheckProgress &p) {
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, p] {
                if (guard)
                    guard->setProgress(p);
            },
            Qt::QueuedConnection);
    };
}

void FormEntryControlsProgressDialog::reject()
{
    // Escape does not end a job; only «Прервать» does.
}

void FormEntryControlsProgressDialog::finish()
{
    if (isVisible())
        QDialog::done(QDialog::Accepted);
    deleteLater();
}
