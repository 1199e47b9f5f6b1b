/*
 * Asks for a level's title and saves it through the view model, either for a new level or for the
 * one passed in. submit() checks the text and the caller's right, locks the form with setSaving()
 * and waits for the answer of saveTitle(). A saved title closes the dialog as accepted; a taken
 * title or a failure unlocks the form and shows the reason. finishedWork() comes after each
 * answer, once the form is up to date.
 */
#include "features/report_levels/presentation/sub_report_title_dialog.h"

#include "core/async/ui_async.h"
#include "features/report_levels/presentation/report_levels_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kEnterTitle = QStringLiteral("Введите название");
const QString kTitleTaken = QStringLiteral("Подотчёт с таким именем уже есть");

} // namespace

SubReportTitleDialog::SubReportTitleDialog(const ReportLevelsViewModel &levels, std::optional<SubReport> level,
                                           QWidget *parent)
    : QDialog(parent), _levels(levels), _level(std::move(level))
{
    // _level decides the mode here and in the later methods: with a level the dialog renames it,
    // without one it creates.
    setWindowTitle(_level ? QStringLiteral("Переименовать подотчёт") : QStringLiteral("Создать подотчёт"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Название"), this));
    _field = new QLineEdit(this);
    _field->setMinimumWidth(360);
    if (_level)
        _field->setText(_level->title);
    layout->addWidget(_field);
    _error = new QLabel(this);
    _error->setStyleSheet(QStringLiteral("color: #c62828;"));
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel = new QPushButton(QStringLiteral("Отмена"), this);
    _submit = new QPushButton(_level ? QStringLiteral("Сохранить") : QStringLiteral("Создать"), this);
    _submit->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_submit);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_submit, &QPushButton::clicked, this, &SubReportTitleDialog::submit);
    // One press of Enter can arrive twice, from the field and through the default button. The
    // _saving test in submit() turns the second away while a save is running.
    connect(_field, &QLineEdit::returnPressed, this, &SubReportTitleDialog::submit);
    _field->setFocus();
}

void SubReportTitleDialog::showError(const QString &text)
{
    _error->setText(text);
    // An empty text hides the label, which is how submit() clears the last message.
    _error->setVisible(!text.isEmpty());
}

void SubReportTitleDialog::setSaving(bool saving)
{
    _saving = saving;
    _field->setEnabled(!saving);
    _cancel->setEnabled(!saving);
    _submit->setEnabled(!saving);
    _submit->setText(saving ? QStringLiteral("…")
                            : (_level ? QStringLiteral("Сохранить") : QStringLiteral("Создать")));
}

void SubReportTitleDialog::submit()
{
    if (_saving)
        return;
    // Spaces at the ends do not count: "  A " is saved as "A", and a text of spaces alone is
    // refused as empty.
    const QString title = _field->text().trimmed();
    if (title.isEmpty()) {
        showError(kEnterTitle);
        return;
    }
    // An unchanged title closes the dialog as rejected, so the caller sees that nothing was saved
    // and no job is queued.
    if (_level && title == _level->title.trimmed()) {
        reject();
        return;
    }
    // Tested before the form is locked, so a refusal leaves it open for editing.
    if (!_levels.mayChange()) {
        showError(QStringLiteral("Нет доступа: действие доступно только управляющему"));
        return;
    }
    setSaving(true);
    showError(QString());
    orvanta::async::whenDone(
        _levels.saveTitle(_level, title), this,
        [this](const SubReportTitleSave &answer) {
            using Outcome = SubReportTitleSave::Outcome;
            // Unlocked before the outcome is looked at, since a taken title or a failed file
            // leaves the dialog open for another try.
            setSaving(false);
            switch (answer.outcome) {
            case Outcome::saved:
                accept();
                break;
            case Outcome::taken:
                showError(kTitleTaken);
                break;
            case Outcome::fileFailed:
                // saveTitle() has removed the new row by now, so the same title can be sent again.
                showError(QStringLiteral("Не удалось создать файл данных: ") + answer.detail);
                break;
            }
            emit finishedWork();
        },
        [this](const QString &message) {
            // Shown rather than only logged: the dialog stays open with the
            // title, and the user knows why nothing was saved.
            setSaving(false);
            showError(message);
            emit finishedWork();
        });
}

bool showCreateSubReportDialog(QWidget *parent, const ReportLevelsViewModel &levels)
{
    SubReportTitleDialog dialog(levels, std::nullopt, parent);
    // exec() returns when the dialog closes; true means that a level was created.
    return dialog.exec() == QDialog::Accepted;
}

bool showEditSubReportTitleDialog(QWidget *parent, const ReportLevelsViewModel &levels, const SubReport &level)
{
    SubReportTitleDialog dialog(levels, level, parent);
    return dialog.exec() == QDialog::Accepted;
}
