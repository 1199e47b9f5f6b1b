/*
 * Draws the view model's state and sends the user's actions back to it, keeping no list of its
 * own. The constructor builds the fixed widgets once; render() then sets texts, enabled states and
 * rows from the state, at first and after each stateChanged. Chosen files pass through a
 * replaceable chooser and an extension filter to the view model, and what the buttons change there
 * comes back through the same signal. Opening the folder goes through the storage and a
 * replaceable opener and leaves the state alone.
 */
#include "features/methodology_documents/presentation/methodology_conversion_screen.h"

#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/notice/orvanta_notice.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The failed case leaves the switch for the last return, so a status added without a case of its
// own would show as a cross too.
QString statusMark(MethodologyConversionStatus status)
{
    switch (status) {
    case MethodologyConversionStatus::pending:
        return QStringLiteral("⏱");
    case MethodologyConversionStatus::inProgress:
        return QStringLiteral("⟳");
    case MethodologyConversionStatus::done:
        return QStringLiteral("✔");
    case MethodologyConversionStatus::failed:
        break;
    }
    return QStringLiteral("✖");
}

// The red for failed is written a second time in render(), for the error text; change both
// together to keep them alike.
QString statusColour(MethodologyConversionStatus status)
{
    switch (status) {
    case MethodologyConversionStatus::pending:
        return QStringLiteral("#808080");
    case MethodologyConversionStatus::inProgress:
        return QStringLiteral("#2a6db0");
    case MethodologyConversionStatus::done:
        return QStringLiteral("#1b6e20");
    case MethodologyConversionStatus::failed:
        break;
    }
    return QStringLiteral("#b3261e");
}

} // namespace

// The view model must not be null: its storage and year are read here for the folder line.
// Whatever depends on the list is left to render().
MethodologyConversionScreen::MethodologyConversionScreen(std::shared_ptr<const AppContext> context,
                                                         std::shared_ptr<MethodologyConversionViewModel> viewModel,
                                                         QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("methodologyConversionScreen"));
    // Default chooser, used until setPickFiles() gives another. When the guard returns no value
    // the list is empty, which pickFiles() treats as nothing chosen.
    _pickFiles = [](QWidget *p) {
        return ExclusiveFilePickerGuard::run([p] {
                   return QFileDialog::getOpenFileNames(p, QStringLiteral("Выберите файлы методичек"), QString(),
                                                        QStringLiteral("Методички (*.docx *.txt)"));
               })
            .value_or(QStringList());
    };
    _openFolder = [](const QString &folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb = new OrvantaBreadcrumbBar(this);
    _breadcrumb->setTitle(QStringLiteral("Методички → Markdown"));
    // The callback holds a weak reference, so it does not keep the context alive by itself and
    // gives a null router once the context is gone.
    const std::weak_ptr<const AppContext> weak = _context;
    _breadcrumb->navigateWithRouter([weak]() -> OrvantaRouter * {
        const auto c = weak.lock();
        return c ? c->router() : nullptr;
    });
    layout->addWidget(_breadcrumb);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    layout->addWidget(body, 1);

    auto *description = new QLabel(
        QStringLiteral("Конвертирует .docx и .txt в оптимизированный Markdown для подмешивания в промпт AI-проверки контролей."),
        body);
    description->setWordWrap(true);
    column->addWidget(description);

    // Read once: the label and the copy button keep this path for the screen's life. That holds
    // because the view model sets its year in the constructor and carries it unchanged through
    // each new state.
    const QString folder = _viewModel->service().storage().directoryForYear(_viewModel->state().year);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Папка результатов: "), body));
    auto *folderLabel = new QLabel(folder, body);
    folderLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderRow->addWidget(folderLabel);
    auto *copy = new QToolButton(body);
    copy->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    copy->setToolTip(QStringLiteral("Скопировать путь"));
    copy->setAutoRaise(true);
    connect(copy, &QToolButton::clicked, this, [this, folder] {
        QGuiApplication::clipboard()->setText(folder);
        OrvantaNotice::show(this, QStringLiteral("Путь скопирован"));
    });
    folderRow->addWidget(copy);
    folderRow->addStretch(1);
    column->addLayout(folderRow);

    auto *actions = new QHBoxLayout;
    _pick = new QPushButton(QStringLiteral("Выбрать файлы…"), body);
    _convert = new QPushButton(QStringLiteral("Конвертировать"), body);
    _clear = new QPushButton(QStringLiteral("Очистить"), body);
    connect(_pick, &QPushButton::clicked, this, [this] { pickFiles(); });
    connect(_convert, &QPushButton::clicked, this, [this] { _viewModel->runConversion(); });
    connect(_clear, &QPushButton::clicked, this, [this] { _viewModel->clear(); });
    actions->addWidget(_pick);
    actions->addWidget(_convert);
    actions->addWidget(_clear);
    actions->addStretch(1);
    column->addLayout(actions);

    _progressText = new QLabel(body);
    column->addWidget(_progressText);
    _progress = new QProgressBar(body);
    _progress->setRange(0, 1000);
    _progress->setTextVisible(false);
    _progress->setMaximumHeight(4);
    column->addWidget(_progress);

    _emptyHint = new QLabel(QStringLiteral("Список файлов пуст"), body);
    _emptyHint->setAlignment(Qt::AlignCenter);
    // The hint and the list have the same stretch, and render() shows one of them at a time, so
    // whichever is visible fills the space.
    column->addWidget(_emptyHint, 1);
    _list = new QListWidget(body);
    _list->setObjectName(QStringLiteral("methodologyFiles"));
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(_list, 1);

    auto *footer = new QHBoxLayout;
    auto *note = new QLabel(QStringLiteral("Файлы складываются в подпапку текущего года. После конвертации появятся в списке "
                                           "«Методички» на экране AI-проверки контролей (режим «Полный»)."),
                            body);
    note->setWordWrap(true);
    note->setEnabled(false);
    footer->addWidget(note, 1);
    _openFolderButton = new QPushButton(QStringLiteral("Открыть папку"), body);
    connect(_openFolderButton, &QPushButton::clicked, this, [this] { openFolder(); });
    footer->addWidget(_openFolderButton);
    column->addLayout(footer);

    // The signal tells of changes only, so the state as it stands now needs the direct call below.
    // With this screen as the connection's context, the connection ends with the screen even if
    // the view model lives on.
    connect(_viewModel.get(), &MethodologyConversionViewModel::stateChanged, this, [this] { render(); });
    render();
}

void MethodologyConversionScreen::pickFiles()
{
    if (_viewModel->state().isRunning)
        return;
    // A modal dialog runs its own event loop, in which this screen may be deleted. The pointer
    // then turns null, and no member may be touched after the chooser returns or throws until it
    // has been checked.
    QPointer<MethodologyConversionScreen> self(this);
    QStringList chosen;
    try {
        chosen = _pickFiles ? _pickFiles(this) : QStringList();
    } catch (const std::exception &e) {
        if (self)
            OrvantaNotice::show(self, QStringLiteral("Не удалось открыть выбор файлов: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (!self)
        return;
    // The dialog's name filter does not bind a chooser given by setPickFiles(), so the extension
    // is checked again here. It is lowered first: "A.DOCX" passes, "a.doc" does not.
    QStringList kept;
    for (const QString &path : chosen) {
        const QString extension = QFileInfo(path).suffix().toLower();
        if (!path.isEmpty() && (extension == QLatin1String("docx") || extension == QLatin1String("txt")))
            kept << path;
    }
    // setSelectedFiles() replaces the whole list, so a cancelled dialog must not reach it, or the
    // files chosen before would be lost.
    if (!kept.isEmpty())
        _viewModel->setSelectedFiles(kept);
}

void MethodologyConversionScreen::openFolder()
{
    // The plain path is taken first as a fallback: if the directory cannot be ensured, opening is
    // still tried with it and the notice has a path to name.
    QString folder = _viewModel->service().storage().directoryForYear(_viewModel->state().year);
    try {
        folder = _viewModel->service().storage().ensureYearDirectory(_viewModel->state().year);
    } catch (const std::exception &) {
    }
    // An opener set to an empty function counts as a failure and ends in the notice, not in a
    // call.
    if (!_openFolder || !_openFolder(folder))
        OrvantaNotice::show(this, QStringLiteral("Не удалось открыть папку: ") + folder);
}

// Rebuilds the rows from nothing on each change, so no pointer to a row's widget may be kept from
// one call to the next.
void MethodologyConversionScreen::render()
{
    const MethodologyConversionState &s = _viewModel->state();
    const bool empty = s.items.isEmpty();
    _pick->setEnabled(!s.isRunning);
    _convert->setEnabled(!s.isRunning && !empty);
    _clear->setEnabled(!s.isRunning && !empty);
    _progress->setVisible(!empty);
    // The bar moves in thousandths, finer than the text's whole percents: one of three files
    // finished sets it to 333 while the text says 33%.
    _progress->setValue(int(s.progress() * 1000));
    // A failed file counts as finished here: at rest, 2 done and 1 failed of 4 read as 75%. The
    // same last text, with 0%, stands before the first run of a new list.
    if (empty)
        _progressText->setText(QStringLiteral("Выберите файлы для конвертации (.docx, .txt)."));
    else if (s.isRunning)
        _progressText->setText(QStringLiteral("Идёт конвертация… %1%").arg(s.percent()));
    else
        _progressText->setText(QStringLiteral("Готовность: %1% (готово %2, ошибок %3 из %4)")
                                   .arg(s.percent())
                                   .arg(s.doneCount())
                                   .arg(s.failedCount())
                                   .arg(s.items.size()));
    _emptyHint->setVisible(empty);
    _list->setVisible(!empty);

    _list->clear();
    for (int i = 0; i < s.items.size(); ++i) {
        const MethodologyConversionItem &item = s.items[i];
        auto *row = new QWidget(_list);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(6, 4, 6, 4);
        auto *mark = new QLabel(statusMark(item.status), row);
        mark->setStyleSheet(QStringLiteral("color: %1; font-size: 14pt;").arg(statusColour(item.status)));
        mark->setFixedWidth(24);
        h->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new QLabel(item.fileName, row));
        auto *source = new QLabel(item.sourcePath, row);
        source->setEnabled(false);
        texts->addWidget(source);
        if (item.status == MethodologyConversionStatus::done && item.outputPath)
            texts->addWidget(new QLabel(QStringLiteral("→ ") + QFileInfo(*item.outputPath).fileName(), row));
        // The status is checked as well as the message: an item tried again keeps the message of
        // its earlier failure until it succeeds, and it must not show while the item is in
        // progress.
        if (item.status == MethodologyConversionStatus::failed && item.errorMessage) {
            auto *error = new QLabel(*item.errorMessage, row);
            error->setObjectName(QStringLiteral("conversionError"));
            error->setWordWrap(true);
            error->setStyleSheet(QStringLiteral("color: #b3261e;"));
            texts->addWidget(error);
        }
        h->addLayout(texts, 1);
        // Rows can be removed only at rest, because a run finds its items by index and the list
        // must not shift under it; removeItem() refuses during a run too.
        if (!s.isRunning) {
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeItem"));
            remove->setText(QStringLiteral("✕"));
            remove->setToolTip(QStringLiteral("Удалить из списка"));
            remove->setAutoRaise(true);
            // The captured index stays right because removing a row changes the state, and
            // render() then makes all rows anew with their new indices.
            connect(remove, &QToolButton::clicked, this, [this, i] { _viewModel->removeItem(i); });
            h->addWidget(remove);
        }
        auto *listItem = new QListWidgetItem(_list);
        // A list item does not take its height from the widget set on it, so the hint is copied,
        // and only now, when the row's layout is complete.
        listItem->setSizeHint(row->sizeHint());
        _list->setItemWidget(listItem, row);
    }
}
