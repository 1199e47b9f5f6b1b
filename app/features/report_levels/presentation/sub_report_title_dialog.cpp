#include "features/report_levels/presentation/sub_report_title_dialog.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kEnterTitle = QStringLiteral("Введите название");
const QString kTitleTaken = QStringLiteral("Подотчёт с таким именем уже есть");

// The outcome of a submit worked out on the executor.
enum class Outcome { saved, taken, fileFailed };
struct Answer {
    Outcome outcome = Outcome::saved;
    QString detail;
};

} // namespace

SubReportTitleDialog::SubReportTitleDialog(ReportLevelsServices services, std::optional<SubReport> level,
                                           QWidget *parent)
    : QDialog(parent), _services(std::move(services)), _level(std::move(level))
{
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
    connect(_field, &QLineEdit::returnPressed, this, &SubReportTitleDialog::submit);
    _field->setFocus();
}

void SubReportTitleDialog::showError(const QString &text)
{
    _error->setText(text);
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
    const QString title = _field->text().trimmed();
    if (title.isEmpty()) {
        showError(kEnterTitle);
        return;
    }
    if (_level && title == _level->title.trimmed()) {
        reject();
        return;
    }
    if (_services.callerIsSupervisor && !_services.callerIsSupervisor()) {
        showError(QStringLiteral("Нет доступа: действие доступно только управляющему"));
        return;
    }
    setSaving(true);
    showError(QString());
    const auto store = _services.store;
    const auto dataFiles = _services.dataFiles;
    const AppRuntimeConfig config = _services.session ? _services.session().config : AppRuntimeConfig();
    const std::optional<SubReport> level = _level;
    orvanta::async::whenDone(
        _services.executor->submit([store, dataFiles, config, level, title]() -> Answer {
            const auto repo = store();
            if (level) {
                if (repo->existsActiveWithTitleExcludingId(title, level->id))
                    return {Outcome::taken, {}};
                repo->updateActiveTitle(level->id, title);
                return {};
            }
            if (repo->existsActiveWithTitle(title))
                return {Outcome::taken, {}};
            const qint64 id = repo->insertActive(title);
            try {
                dataFiles()->ensureDataFile(config, id);
            } catch (...) {
                repo->deleteById(id);
                return {Outcome::fileFailed, orvanta::async::errorText(std::current_exception())};
            }
            return {};
        }),
        this,
        [this](const Answer &answer) {
            setSaving(false);
            switch (answer.outcome) {
            case Outcome::saved:
                accept();
                break;
            case Outcome::taken:
                showError(kTitleTaken);
                break;
            case Outcome::fileFailed:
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

bool showCreateSubReportDialog(QWidget *parent, const ReportLevelsServices &services)
{
    SubReportTitleDialog dialog(services, std::nullopt, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool showEditSubReportTitleDialog(QWidget *parent, const ReportLevelsServices &services, const SubReport &level)
{
    SubReportTitleDialog dialog(services, level, parent);
    return dialog.exec() == QDialog::Accepted;
}
