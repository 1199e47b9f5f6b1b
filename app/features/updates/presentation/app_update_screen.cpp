#include "features/updates/presentation/app_update_screen.h"

#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/font_scale.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *smallLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(scaledFont(label->font(), 0.9));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFrame *box(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setObjectName(QStringLiteral("updateSection"));
    return frame;
}

// "(доступно обновление: <version>)" underlined, as a link.
QString withUpdateLink(const QString &caption, const std::optional<QString> &update)
{
    if (!update)
        return caption.toHtmlEscaped();
    return caption.toHtmlEscaped() + QStringLiteral(" <a href=\"update\" title=\"Посмотреть информацию об обновлении\">"
                                                    "(доступно обновление: %1)</a>")
                                         .arg(update->toHtmlEscaped());
}

} // namespace

AppUpdateScreen::AppUpdateScreen(std::shared_ptr<const AppContext> context, std::shared_ptr<AppUpdateViewModel> viewModel,
                                 QString yearDirectory, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(std::move(viewModel)),
      _yearDirectory(QDir::cleanPath(std::move(yearDirectory)))
{
    setObjectName(QStringLiteral("appUpdateScreen"));
    _pickZip = [](QWidget *p) {
        return ExclusiveFilePickerGuard::run([p] {
                   return QFileDialog::getOpenFileName(p, QStringLiteral("Архив обновления"), QString(),
                                                       QStringLiteral("Архив (*.zip)"));
               })
            .value_or(QString());
    };
    _confirmArchive = &app_update_dialogs::confirmLocalArchive;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb = new OrvantaBreadcrumbBar(this);
    _breadcrumb->setTitle(QStringLiteral("Обновления"));
    const std::weak_ptr<const AppContext> weak = _context;
    _breadcrumb->navigateWithRouter([weak]() -> OrvantaRouter * {
        const auto c = weak.lock();
        return c ? c->router() : nullptr;
    });
    layout->addWidget(_breadcrumb);

    _progress = new QProgressBar(this);
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(3);
    _progress->setTextVisible(false);
    layout->addWidget(_progress);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    layout->addWidget(body, 1);

    _serverNotice = new QLabel(body);
    _serverNotice->setObjectName(QStringLiteral("serverBehindNotice"));
    _serverNotice->setWordWrap(true);
    _serverNotice->setFrameShape(QFrame::StyledPanel);
    _serverNotice->setMargin(8);
    column->addWidget(_serverNotice);

    const auto linkTo = [](QLabel *label, std::function<void()> action) {
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
        label->setOpenExternalLinks(false);
        QObject::connect(label, &QLabel::linkActivated, label, [action](const QString &) { action(); });
    };

    // The program.
    QFrame *program = box(body);
    auto *programLayout = new QVBoxLayout(program);
    programLayout->addWidget(sectionTitle(QStringLiteral("Программа"), _viewModel->state().applicationRootLabel));
    _programCaption = smallLabel(QString(), program);
    linkTo(_programCaption, [this] { _viewModel->logProgramUpdateDetails(); });
    programLayout->addWidget(_programCaption);
    _programHint = smallLabel(
        QStringLiteral("В режиме клиента обновление ставится на сервер Орванта (только manager), затем на этот компьютер."),
        program);
    programLayout->addWidget(_programHint);
    _programButton = new QPushButton(_viewModel->inputs().useRemote ? QStringLiteral("Обновить сервер и этот клиент")
                                                                     : QStringLiteral("Скачать и обновить программу"),
                                     program);
    connect(_programButton, &QPushButton::clicked, this, [this] { _viewModel->downloadAndScheduleProgramUpdate(); });
    auto *programButtons = new QHBoxLayout;
    programButtons->addWidget(_programButton);
    programButtons->addStretch(1);
    programLayout->addLayout(programButtons);
    column->addWidget(program);

    // The year pack.
    QFrame *year = box(body);
    auto *yearLayout = new QVBoxLayout(year);
    yearLayout->addWidget(sectionTitle(QStringLiteral("Справочники"), _yearDirectory));
    _yearCaption = smallLabel(QString(), year);
    linkTo(_yearCaption, [this] { _viewModel->logYearUpdateDetails(); });
    yearLayout->addWidget(_yearCaption);
    _yearButton = new QPushButton(QStringLiteral("Скачать и обновить справочники для текущего года"), year);
    connect(_yearButton, &QPushButton::clicked, this, [this] { _viewModel->downloadAndApplyYearPackOnline(); });
    auto *yearButtons = new QHBoxLayout;
    yearButtons->addWidget(_yearButton);
    yearButtons->addStretch(1);
    yearLayout->addLayout(yearButtons);
    column->addWidget(year);

    _archiveButton = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                     QStringLiteral("Загрузить обновление из архива"), body);
    connect(_archiveButton, &QPushButton::clicked, this, [this] { pickLocalZip(); });
    auto *archiveRow = new QHBoxLayout;
    archiveRow->addWidget(_archiveButton);
    archiveRow->addStretch(1);
    column->addLayout(archiveRow);

    auto *journal = new QLabel(QStringLiteral("Журнал"), body);
    QFont bold = journal->font();
    bold.setBold(true);
    journal->setFont(bold);
    column->addWidget(journal);
    _log = new QListWidget(body);
    _log->setObjectName(QStringLiteral("updateLog"));
    _log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _log->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _log->setWordWrap(true);
    column->addWidget(_log, 1);

    connect(_viewModel.get(), &AppUpdateViewModel::stateChanged, this, [this] { render(); });
    render();
}

AppUpdateScreen::~AppUpdateScreen()
{
    _viewModel->close();
}

QWidget *AppUpdateScreen::sectionTitle(const QString &title, const QString &path)
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto *label = new QLabel(title, row);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    h->addWidget(label);
    if (!path.isEmpty()) {
        h->addWidget(new QLabel(QStringLiteral("("), row));
        QLabel *pathLabel = smallLabel(path, row);
        pathLabel->setWordWrap(false);
        h->addWidget(pathLabel);
        auto *copy = new QToolButton(row);
        copy->setObjectName(QStringLiteral("copyPath"));
        copy->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
        copy->setToolTip(QStringLiteral("Скопировать путь"));
        copy->setCursor(Qt::PointingHandCursor);
        copy->setAutoRaise(true);
        QPointer<AppUpdateScreen> self(this);
        connect(copy, &QToolButton::clicked, row, [self, path] {
            QGuiApplication::clipboard()->setText(path);
            if (self)
                OrvantaNotice::show(self, QStringLiteral("Путь скопирован"));
        });
        h->addWidget(copy);
        h->addWidget(new QLabel(QStringLiteral(")"), row));
    }
    h->addStretch(1);
    return row;
}

QStringList AppUpdateScreen::yearPackLines(int year, const QString &installed, const std::optional<QString> &controls,
                                           const std::optional<QString> &indicators, const FormVersionList &forms)
{
    const QString pack = installed.trimmed();
    QStringList lines{QStringLiteral("Отчётный год: %1 · пакет: %2")
                          .arg(year)
                          .arg(pack.isEmpty() ? QStringLiteral("не установлен") : pack)};
    if (controls && !controls->trimmed().isEmpty())
        lines << QStringLiteral("Контроли: ") + *controls;
    if (indicators && !indicators->trimmed().isEmpty())
        lines << QStringLiteral("Показатели: ") + *indicators;
    if (!forms.empty()) {
        FormVersionList sorted = forms;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList parts;
        for (const auto &[form, version] : sorted)
            parts << QStringLiteral("%1 (%2)").arg(form, version);
        lines << QStringLiteral("Формы: ") + parts.join(QStringLiteral(", "));
    }
    return lines;
}

bool AppUpdateScreen::isBoldLine(const QString &line)
{
    return line.size() > 4 && line.startsWith(QLatin1String("**")) && line.endsWith(QLatin1String("**"));
}

void AppUpdateScreen::render()
{
    const AppUpdateUiState &s = _viewModel->state();
    const bool busy = s.phase == AppUpdatePhase::busy;
    const bool remote = _viewModel->inputs().useRemote;
    _progress->setVisible(busy);

    _serverNotice->setVisible(s.serverProgramBehind);
    if (s.serverProgramBehind) {
        QString text = QStringLiteral("Сервер Орванта старше этой программы");
        if (s.serverAppVersion)
            text += QStringLiteral(" (сервер: %1, клиент: %2)").arg(*s.serverAppVersion, s.buildVersionLabel);
        text += QStringLiteral(". Обновить сервер может только manager («Обновить сервер и этот клиент» или локальный zip).");
        _serverNotice->setText(text);
    }

    _programCaption->setText(withUpdateLink(QStringLiteral("Сборка: ") + s.buildVersionLabel,
                                            s.programUpdateAvailable ? s.remoteProgramVersion : std::nullopt));
    _programHint->setVisible(remote && !s.serverProgramBehind);
    _programButton->setVisible(s.programUpdateAvailable);
    _programButton->setEnabled(!busy);

    const QStringList yearLines = yearPackLines(_viewModel->inputs().config.year, s.localYearPackVersion,
                                                s.localControlsVersion, s.localIndicatorsVersion, s.localFormsVersions);
    QStringList html;
    html << withUpdateLink(yearLines.first(), s.yearUpdateAvailable ? s.remoteYearPackVersion : std::nullopt);
    for (qsizetype i = 1; i < yearLines.size(); ++i)
        html << yearLines[i].toHtmlEscaped();
    _yearCaption->setText(html.join(QStringLiteral("<br>")));
    _yearButton->setVisible(s.yearUpdateAvailable);
    _yearButton->setEnabled(!busy);
    _archiveButton->setEnabled(!busy);

    if (s.logLines != _shownLog) {
        _shownLog = s.logLines;
        _log->clear();
        for (const QString &line : s.logLines) {
            auto *item = new QListWidgetItem(isBoldLine(line) ? line.mid(2, line.size() - 4) : line);
            if (isBoldLine(line)) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            _log->addItem(item);
        }
        // The newest line in view once the list has its new height.
        QPointer<QListWidget> list(_log);
        QTimer::singleShot(0, _log, [list] {
            if (list && list->verticalScrollBar()->maximum() > 0)
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        });
    }
}

void AppUpdateScreen::pickLocalZip()
{
    const QString path = _pickZip ? _pickZip(this) : QString();
    if (path.isEmpty())
        return;
    QPointer<AppUpdateScreen> self(this);
    _viewModel->inspectLocalZip(path, [self](const std::optional<LocalUpdateArchiveInspection> &inspection) {
        if (!self || !inspection)
            return;
        if (self->_confirmArchive && self->_confirmArchive(self, *inspection) && self)
            self->_viewModel->applyInspectedLocalZip(*inspection);
    });
}

namespace app_update_dialogs {

bool confirmLocalArchive(QWidget *parent, const LocalUpdateArchiveInspection &inspection)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Загрузка из архива"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *title = new QLabel(QStringLiteral("Загрузка из архива"), &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(&dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setFixedWidth(440);
    auto *column = new QVBoxLayout(content);
    column->addWidget(new QLabel(LocalUpdateArchiveInspector::kindLabel(inspection.kind), content));
    column->addSpacing(6);
    for (const QString &line : inspection.detailLines)
        column->addWidget(smallLabel(line, content));
    column->addSpacing(6);
    auto *verdict = new QLabel(inspection.canInstall ? inspection.installNote.value_or(QStringLiteral("Можно установить."))
                                                     : inspection.blockReason.value_or(QStringLiteral("Установить нельзя.")),
                               content);
    verdict->setWordWrap(true);
    verdict->setObjectName(QStringLiteral("archiveVerdict"));
    column->addWidget(verdict);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(&dialog);
    if (inspection.canInstall) {
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
        QPushButton *install = buttons->addButton(QStringLiteral("Установить"), QDialogButtonBox::AcceptRole);
        install->setDefault(true);
    } else {
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole)->setDefault(true);
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(480, 360);
    return dialog.exec() == QDialog::Accepted && inspection.canInstall;
}

bool confirmFormDataRisk(QWidget *parent, const YearPackFormRiskSummary &summary)
{
    if (!parent)
        return false;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Риск для данных форм"), summary.questionText(),
                    QMessageBox::NoButton, parent);
    QPushButton *cancel = box.addButton(QStringLiteral("Отменить"), QMessageBox::RejectRole);
    QPushButton *apply = box.addButton(QStringLiteral("Применить"), QMessageBox::AcceptRole);
    // The safe answer is the default: Enter must not wipe a year's figures.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == apply;
}

QString rejectedControlsText(int inserted, int rejected, const std::optional<QString> &reportPath)
{
    QString text = QStringLiteral("Загружено: %1\nОтклонено: %2").arg(inserted).arg(rejected);
    if (reportPath && !reportPath->isEmpty())
        text += QStringLiteral("\n\nОтчёт об отклонённых контролях:\n") + *reportPath;
    text += QStringLiteral("\n\nПроверьте файл «Несогласованные контроли.ovt» и размеры таблиц в справочнике форм.");
    return text;
}

void showRejectedControls(QWidget *parent, int inserted, int rejected, const std::optional<QString> &reportPath)
{
    if (!parent)
        return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Отклонены контроли"),
                    rejectedControlsText(inserted, rejected, reportPath), QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

} // namespace app_update_dialogs
