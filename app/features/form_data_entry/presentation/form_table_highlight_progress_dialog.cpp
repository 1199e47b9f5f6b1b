/*
 * Builds a small modal window with a title, a message, a thin bar and a counter, and redraws the
 * last three from one progress value. The constructor creates the widgets and then feeds a first
 * value through setProgress, so later updates take the same path as the opening state. The window
 * does not end itself, because reject does nothing.
 */
#include "features/form_data_entry/presentation/form_table_highlight_progress_dialog.h"

#include "core/theme/presentation/app_theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

FormTableHighlightProgressDialog::FormTableHighlightProgressDialog(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Подсветка контролей"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("Подсветка контролей"), this);
    title->setFont(orvantaFont(OrvantaTextStyle::titleSmall));
    layout->addWidget(title);
    layout->addSpacing(8);
    _label = new QLabel(this);
    _label->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    _label->setWordWrap(true);
    _label->setFixedWidth(360);
    // Room for two text lines plus 2 px: a line spacing of 15 gives 32.
    _label->setMaximumHeight(QFontMetrics(_label->font()).lineSpacing() * 2 + 2);
    layout->addWidget(_label);
    layout->addSpacing(12);
    _bar = new QProgressBar(this);
    _bar->setTextVisible(false);
    _bar->setFixedWidth(360);
    _bar->setFixedHeight(6);
    layout->addWidget(_bar);
    layout->addSpacing(6);
    _count = new QLabel(this);
    _count->setFont(orvantaFont(OrvantaTextStyle::labelSmall));
    _count->setAlignment(Qt::AlignRight);
    layout->addWidget(_count);
    // Must stay last, since setProgress writes to the label, the bar and the counter created
    // above.
    setProgress(FormTableHighlightBuildProgress{QStringLiteral("Загрузка контролей…"), 0, 0});
}

void FormTableHighlightProgressDialog::setProgress(const FormTableHighlightBuildProgress &progress)
{
    _progress = progress;
    const QFontMetrics m(_label->font());
    // Two lines at most; a longer comment is cut with an ellipsis.
    _label->setText(m.elidedText(progress.label, Qt::ElideRight, 360 * 2 - 8));
    // A known fraction is scaled to thousandths: 0.4567 becomes 457. Without one, the 0..0 range
    // turns the bar into a busy indicator, so the real range has to be set again before each
    // value.
    if (const std::optional<double> f = progress.fraction()) {
        _bar->setRange(0, 1000);
        _bar->setValue(int(std::lround(*f * 1000)));
    } else {
        _bar->setRange(0, 0);
    }
    _count->setVisible(progress.total > 0);
    _count->setText(QStringLiteral("%1 / %2").arg(progress.done).arg(progress.total));
}

// QDialog sends both Escape and close() here, so the empty body blocks both, while accept(),
// done() and hide() still work.
void FormTableHighlightProgressDialog::reject()
{
    // The build cannot be stopped half-way; the dialog stays until it ends.
}
