/*
 * Lets the user tick source levels and choose a target, then has the view model sum the sources
 * into it. The constructor shows a busy page and asks for the levels; rebuild() then replaces the
 * whole page with the form, an error or a text for an empty list. Within the form, toggleSource()
 * and chooseTarget() change _sources and _target, and refreshControls() brings the widgets into
 * line with them. run() asks for confirmation, locks the form while the summing works, and closes
 * the dialog only on success.
 */
#include "features/report_levels/presentation/sum_sub_reports_dialog.h"

#include "core/async/ui_async.h"
#include "features/report_levels/presentation/report_levels_view_model.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

bool askWithMessageBox(QWidget *parent, const QString &text)
{
    return askOrvantaDestructiveQuestion(
        parent, {QStringLiteral("Подтверждение"), text, QStringLiteral("Отмена"), QStringLiteral("Суммировать")});
}

} // namespace

SumSubReportsDialog::SumSubReportsDialog(const ReportLevelsViewModel &levels, QWidget *parent)
    : QDialog(parent), confirm(askWithMessageBox), _levelsViewModel(levels)
{
    setWindowTitle(QStringLiteral("Суммирование подотчётов"));
    setModal(true);
    _body = new QVBoxLayout(this);
    // _loading starts as true, so this shows the busy page until listLevels() has answered.
    rebuild();
    orvanta::async::whenDone(
        _levelsViewModel.listLevels(), this,
        [this](QList<SubReport> levels) {
            _levels = std::move(levels);
            _loading = false;
            _error.reset();
            // chooseTarget() can be called before the list has arrived, so a target that is not
            // among the loaded levels is dropped here.
            if (_target && std::none_of(_levels.begin(), _levels.end(),
                                        [this](const SubReport &l) { return l.id == *_target; }))
                _target.reset();
            rebuild();
            emit levelsLoaded();
        },
        [this](const QString &message) {
            _loading = false;
            _error = message;
            rebuild();
            emit levelsLoaded();
        });
}

QList<SubReport> SumSubReportsDialog::candidates() const
{
    // A ticked source cannot take the result: with levels 1, 2 and 3 and source 2, the answer is 1
    // and 3.
    QList<SubReport> out;
    for (const SubReport &l : _levels)
        if (!_sources.contains(l.id))
            out.append(l);
    return out;
}

void SumSubReportsDialog::rebuild()
{
    if (_content) {
        // deleteLater() acts only when control is back in the event loop, so the old page is
        // hidden first; otherwise both pages could show for a moment.
        _content->hide();
        _content->deleteLater();
    }
    // These point into the page that is going away. refreshControls() takes a null _run to mean
    // that the page has no form.
    _checks.clear();
    _targetBox = nullptr;
    _noTarget = nullptr;
    _run = nullptr;
    _content = new QWidget(this);
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    _body->addWidget(_content);

    auto closeRow = [&] {
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *close = new QPushButton(QStringLiteral("Закрыть"), _content);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        row->addWidget(close);
        layout->addLayout(row);
    };
    if (_loading) {
        auto *bar = new QProgressBar(_content);
        bar->setRange(0, 0);
        bar->setMinimumHeight(24);
        _content->setMinimumHeight(120);
        layout->addStretch();
        layout->addWidget(bar);
        layout->addStretch();
        return;
    }
    // Tested before the empty list, because a failed load leaves _levels empty too and would
    // otherwise read as having no active levels.
    if (_error) {
        layout->addWidget(new QLabel(*_error, _content));
        closeRow();
        return;
    }
    if (_levels.isEmpty()) {
        layout->addWidget(new QLabel(QStringLiteral("Нет активных подотчётов."), _content));
        closeRow();
        return;
    }

    auto *scroll = new QScrollArea(_content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
    column->setMinimumWidth(420);
    auto *list = new QVBoxLayout(column);
    list->addWidget(new QLabel(QStringLiteral("Источники (суммировать):"), column));
    for (const SubReport &level : _levels) {
        auto *check = new QCheckBox(level.title, column);
        // Set before the signal is connected, so building the page does not run toggleSource().
        check->setChecked(_sources.contains(level.id));
        const qint64 id = level.id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { toggleSource(id, on); });
        _checks.append(check);
        list->addWidget(check);
    }
    list->addSpacing(8);
    list->addWidget(new QLabel(QStringLiteral("Целевой подотчёт (результат):"), column));
    _targetBox = new QComboBox(column);
    _targetBox->setPlaceholderText(QStringLiteral("Выберите подотчёт"));
    list->addWidget(_targetBox);
    _noTarget = new QLabel(
        QStringLiteral("Нет подотчёта для результата: снимите выбор хотя бы с одного источника."), column);
    _noTarget->setStyleSheet(QStringLiteral("color: #c62828;"));
    _noTarget->setWordWrap(true);
    list->addWidget(_noTarget);
    list->addStretch();
    scroll->setWidget(column);
    layout->addWidget(scroll);
    // activated comes from a choice by the user and not from code, so refilling the box in
    // refreshControls() does not come back as a new target.
    connect(_targetBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            chooseTarget(_targetBox->itemData(index).toLongLong());
    });

    auto *row = new QHBoxLayout;
    row->addStretch();
    _cancel = new QPushButton(QStringLiteral("Отмена"), _content);
    _run = new QPushButton(QStringLiteral("Выполнить"), _content);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_run, &QPushButton::clicked, this, &SumSubReportsDialog::run);
    row->addWidget(_cancel);
    row->addWidget(_run);
    layout->addLayout(row);
    refreshControls();
}

void SumSubReportsDialog::refreshControls()
{
    if (!_run)
        return;
    for (QCheckBox *c : _checks)
        c->setEnabled(!_running);
    // The box is filled afresh each time, since every tick changes which levels may be the target.
    const QList<SubReport> targets = candidates();
    {
        const QSignalBlocker block(_targetBox);
        _targetBox->clear();
        for (const SubReport &l : targets)
            _targetBox->addItem(l.title, l.id);
        // -1 leaves nothing chosen and shows the placeholder; findData() also gives -1 when the
        // target is not in the box.
        _targetBox->setCurrentIndex(_target ? _targetBox->findData(*_target) : -1);
    }
    _targetBox->setVisible(!targets.isEmpty());
    _targetBox->setEnabled(!_running);
    _noTarget->setVisible(targets.isEmpty());
    // A target must be set and still be on offer. With levels 1, 2 and 3, source 1 and target 2,
    // the box holds 2 and 3 and the run button is enabled. With all three ticked nothing is on
    // offer, and the _noTarget text takes the place of the box.
    const bool targetOk = _target && std::any_of(targets.begin(), targets.end(),
                                                 [this](const SubReport &l) { return l.id == *_target; });
    _run->setEnabled(!_running && !_sources.isEmpty() && targetOk);
    _run->setText(_running ? QStringLiteral("…") : QStringLiteral("Выполнить"));
    _cancel->setEnabled(!_running);
}

void SumSubReportsDialog::toggleSource(qint64 id, bool ticked)
{
    if (ticked) {
        if (!_sources.contains(id))
            _sources.append(id);
        // Ticking level 2 while it is the target clears the target. Unticking it later does not
        // bring the target back; the user has to choose again.
        if (_target == id)
            _target.reset();
    } else {
        _sources.removeAll(id);
    }
    refreshControls();
}

void SumSubReportsDialog::chooseTarget(qint64 id)
{
    _target = id;
    refreshControls();
}

void SumSubReportsDialog::run()
{
    // run() is public and can be called without the button, so it makes its own tests.
    if (_running || _sources.isEmpty() || !_target)
        return;
    if (!_levelsViewModel.mayChange()) {
        OrvantaNotice::show(parentWidget() ? parentWidget() : this,
                            QStringLiteral("Нет доступа: действие доступно только управляющему"));
        return;
    }
    QString targetTitle;
    QStringList sourceTitles;
    for (const SubReport &l : _levels) {
        if (l.id == *_target)
            targetTitle = l.title;
        if (_sources.contains(l.id))
            sourceTitles.append(l.title);
    }
    // Both texts go into one arg() call, which fills the places in a single pass, so a "%2" inside
    // a level's title stays as it is.
    const QString text =
        QStringLiteral("Суммировать данные подотчётов:\n%1\n\nв подотчёт «%2»?\n\nСуществующие данные в целевом "
                       "подотчёте будут заменены суммой (при наличии данных файл будет скопирован в резервную "
                       "копию .bak).")
            .arg(sourceTitles.join(QStringLiteral(", ")), targetTitle);
    // confirm() may run an event loop of its own, in which this dialog can be destroyed, so self
    // is tested before a member is touched again.
    QPointer<SumSubReportsDialog> self(this);
    if (!confirm(this, text) || !self)
        return;
    QWidget *noticeHost = parentWidget();
    // The summing can outlast both the dialog and its parent, so the callback holds guarded
    // pointers to them and does nothing once the dialog is gone.
    QPointer<QWidget> host(noticeHost);
    // Set before the call, so that an answer arriving during the call is not overwritten
    // afterwards.
    _running = true;
    refreshControls();
    const bool started = _levelsViewModel.sumIntoTarget(
        _sources, *_target, [self, host](const std::optional<QString> &error) {
            if (!self)
                return;
            self->_running = false;
            if (!error) {
                emit self->runFinished(true);
                self->accept();
                // The dialog is closed by now, so the notice goes to the parent, if that still
                // exists.
                if (host)
                    OrvantaNotice::show(host, QStringLiteral("Суммирование выполнено"));
                return;
            }
            // After a failure the dialog stays open with its sources and target, ready for another
            // run.
            self->refreshControls();
            OrvantaNotice::show(host ? host.data() : self.data(), QStringLiteral("Ошибка: ") + *error);
            emit self->runFinished(false);
        });
    // The callback does not run when nothing was started, so the form is unlocked here.
    if (!started) {
        _running = false;
        refreshControls();
        OrvantaNotice::show(this, QStringLiteral("Ошибка: нет открытого года"));
    }
}

void showSumSubReportsDialog(QWidget *parent, const ReportLevelsViewModel &levels)
{
    SumSubReportsDialog dialog(levels, parent);
    dialog.exec();
}
