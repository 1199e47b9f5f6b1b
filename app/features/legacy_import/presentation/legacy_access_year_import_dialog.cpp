/*
 * Shows the results of the environment checks and lets the user choose a legacy directory and the
 * year to load it into. Each change of the directory or the target year updates the fields and
 * then calls refresh(), which derives all the variable parts of the dialog from them. Blocking
 * check failures are determined once, in the constructor, and keep the controls for choosing and
 * importing disabled. startImport() tests the choice again, asks before an existing year is
 * replaced and accepts the dialog; the caller then reads the directory, the year and the replace
 * flag from it.
 */
#include "features/legacy_import/presentation/legacy_access_year_import_dialog.h"

#include "shared/presentation/font_scale.h"
#include "features/legacy_import/domain/access_dump_texts.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Gives an empty name when nothing was chosen, which pickDirectory() takes as a cancel.
QString defaultPick(QWidget *parent)
{
    return ExclusiveFilePickerGuard::run([parent] {
               return QFileDialog::getOpenFileName(parent, QStringLiteral("Выберите путь к ovtmain.mdb"), QString(),
                                                   QStringLiteral("Access (*.mdb *.MDB)"));
           })
        .value_or(QString());
}

// True lets startImport() go on and mark the year for replacement.
bool defaultConfirm(QWidget *parent, int year)
{
    return askOrvantaDestructiveQuestion(
        parent, {QStringLiteral("База года уже есть"),
                 QStringLiteral("Каталог года %1 уже содержит файлы БД. Импорт удалит существующие данные! "
                                "Продолжить?")
                     .arg(year),
                 QStringLiteral("Отмена"), QStringLiteral("Заменить"), QMessageBox::Warning});
}

// Builds one line of the check list: the status icon on the left, the title and the optional
// detail on the right. The row's object name carries the check's id, so the id "check_failed"
// gives "check_check_failed".
QWidget *checkRow(const AccessImportCheckResult &check, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("check_") + check.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *icon = new QLabel(row);
    // The tick is the starting value, so a status other than warning or error shows as passed.
    QStyle::StandardPixmap pixmap = QStyle::SP_DialogApplyButton;
    if (check.status == AccessImportCheckStatus::warning)
        pixmap = QStyle::SP_MessageBoxWarning;
    else if (check.status == AccessImportCheckStatus::error)
        pixmap = QStyle::SP_MessageBoxCritical;
    icon->setPixmap(row->style()->standardIcon(pixmap).pixmap(18, 18));
    icon->setFixedSize(18, 18);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new QLabel(check.title, row);
    title->setWordWrap(true);
    texts->addWidget(title);
    if (check.detail && !check.detail->isEmpty()) {
        auto *detail = new QLabel(*check.detail, row);
        detail->setObjectName(QStringLiteral("detail"));
        detail->setWordWrap(true);
        QFont small = detail->font();
        small = scaledFont(small, 0.85);
        detail->setFont(small);
        QPalette palette = detail->palette();
        QColor text = palette.color(QPalette::WindowText);
        // Sets the detail off from the title by a slightly fainter text in the palette's own
        // colour, so it fits light and dark themes.
        text.setAlphaF(0.85);
        palette.setColor(QPalette::WindowText, text);
        detail->setPalette(palette);
        // Lets the user select the detail and copy it, for instance to pass on an error text.
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(detail);
    }
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

// _blocked is computed from the member _checks, as the parameter has already been moved from;
// _checks therefore has to be declared before _blocked in the class.
LegacyAccessYearImportDialog::LegacyAccessYearImportDialog(QList<AccessImportCheckResult> checks, int year,
                                                           Environment environment, QWidget *parent)
    : QDialog(parent),
      _checks(std::move(checks)),
      _blocked(accessImportHasBlockingFailures(_checks)),
      _environment(std::move(environment)),
      _targetYear(clampedStartYear(year))
{
    setObjectName(QStringLiteral("legacyAccessYearImportDialog"));
    setWindowTitle(QStringLiteral("Импорт года из базы старой программы (Access .mdb)"));
    // With these two filled in, pickDirectory() and startImport() call them without a test.
    // yearHasDatabase gets no default here, so startImport() does test that one.
    if (!_environment.pickMdbFile)
        _environment.pickMdbFile = &defaultPick;
    if (!_environment.confirmReplace)
        _environment.confirmReplace = &defaultConfirm;
    setFixedWidth(440 + 48);

    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The dialog's width is fixed and the long labels wrap, so the content scrolls only
    // vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("Проверка окружения (всё ли установлено правильно для импорта)"), content);
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    // The rows are built only here, as the checks don't change while the dialog is open; refresh()
    // leaves them alone.
    for (const AccessImportCheckResult &check : _checks)
        layout->addWidget(checkRow(check, content));
    layout->addSpacing(8);

    _pick = new QPushButton(QStringLiteral("Выберите путь к ovtmain.mdb нужной базы"), content);
    _pick->setObjectName(QStringLiteral("pickDirectory"));
    layout->addWidget(_pick, 0, Qt::AlignLeft);
    _directoryLabel = new QLabel(content);
    _directoryLabel->setObjectName(QStringLiteral("chosenDirectory"));
    _directoryLabel->setWordWrap(true);
    layout->addWidget(_directoryLabel);
    _dataYearLabel = new QLabel(content);
    _dataYearLabel->setObjectName(QStringLiteral("dataYear"));
    layout->addWidget(_dataYearLabel);

    _filesBlock = new QWidget(content);
    auto *filesOuter = new QVBoxLayout(_filesBlock);
    filesOuter->setContentsMargins(0, 0, 0, 0);
    filesOuter->addWidget(new QLabel(QStringLiteral("Файлы .mdb в каталоге:"), _filesBlock));
    auto *filesScroll = new QScrollArea(_filesBlock);
    filesScroll->setObjectName(QStringLiteral("mdbFiles"));
    // A directory with many files scrolls inside its own 100 px instead of pushing the year choice
    // down.
    filesScroll->setMaximumHeight(100);
    filesScroll->setWidgetResizable(true);
    auto *filesContent = new QWidget(filesScroll);
    _filesLayout = new QVBoxLayout(filesContent);
    _filesLayout->setContentsMargins(6, 4, 6, 4);
    _filesLayout->setSpacing(2);
    filesScroll->setWidget(filesContent);
    filesOuter->addWidget(filesScroll);
    layout->addWidget(_filesBlock);

    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("В какой год грузим:"), content));
    _yearList = new OrvantaDropdownButton<int>(content);
    _yearList->setObjectName(QStringLiteral("targetYear"));
    _yearList->setFixedWidth(100);
    yearRow->addWidget(_yearList);
    yearRow->addStretch(1);
    layout->addLayout(yearRow);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    _import = new QPushButton(QStringLiteral("Импорт"), this);
    _import->setObjectName(QStringLiteral("import"));
    _import->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(_import);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_import, &QPushButton::clicked, this, &LegacyAccessYearImportDialog::startImport);
    connect(_pick, &QPushButton::clicked, this, &LegacyAccessYearImportDialog::pickDirectory);
    // The width stays at the fixed 488 px; only the height is set.
    resize(width(), 640);
    // Comes last, because refresh() writes to nearly all the widgets created above.
    refresh();
}

// Limits only the year proposed at the start: 2010 becomes 2015 and 2030 becomes 2026. A year
// taken from the data or set through setTargetYear() is not clamped.
int LegacyAccessYearImportDialog::clampedStartYear(int year)
{
    return std::clamp(year, 2015, 2026);
}

// The range 2015 to 2026, stretched where needed to take in the target year, so the list can
// always show the current choice. 2020 gives the 12 years 2015 to 2026, 2012 gives 2012 to 2026,
// and 2030 gives 2015 to 2030.
QList<int> LegacyAccessYearImportDialog::offeredYears(int targetYear)
{
    QList<int> years;
    for (int y = std::min(targetYear, 2015); y <= std::max(targetYear, 2026); ++y)
        years << y;
    return years;
}

// Returns bare file names without the path. An empty path, or one that is no directory, gives an
// empty list, the same as a directory without such files.
QStringList LegacyAccessYearImportDialog::listMdbFilesInDirectory(const QString &directory)
{
    QStringList names;
    const QFileInfo dir(directory);
    if (directory.isEmpty() || !dir.isDir())
        return names;
    // Hidden files are listed too, while symbolic links are left out; startImport() makes up for
    // the latter with a direct look at the file.
    for (const QFileInfo &f : QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (f.fileName().toLower().endsWith(QLatin1String(".mdb")))
            names << f.fileName();
    }
    // Sorted without regard to letter case, so "OVTMAIN.MDB" doesn't come ahead of "archive.mdb".
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return names;
}

// Parsed anew from _directory on each call, so it can't fall out of step with the chosen
// directory. None stands both for no directory and for a path without a recognisable year.
std::optional<int> LegacyAccessYearImportDialog::dataYear() const
{
    if (_directory.isEmpty())
        return std::nullopt;
    return accessdump::tryParseYearFromDirectoryPath(_directory);
}

// The user points at a file, but only its directory is kept. An empty name leaves the earlier
// choice as it was.
void LegacyAccessYearImportDialog::pickDirectory()
{
    if (_blocked)
        return;
    const QString file = _environment.pickMdbFile(this);
    if (!file.isEmpty())
        chooseDirectoryOfFile(file);
}

void LegacyAccessYearImportDialog::chooseDirectoryOfFile(const QString &mdbFile)
{
    // Absolute and without "..", so a file C:/data/old/../2019/ovtmain.mdb gives the directory
    // C:/data/2019.
    _directory = QDir::cleanPath(QFileInfo(mdbFile).absolutePath());
    _mdbFiles = listMdbFilesInDirectory(_directory);
    // A year found in the path replaces the target year, even one the user has set by hand; it can
    // be changed again afterwards. Without such a year the target stays as it is.
    if (const std::optional<int> year = dataYear())
        _targetYear = *year;
    refresh();
}

void LegacyAccessYearImportDialog::setTargetYear(int year)
{
    _targetYear = year;
    refresh();
}

void LegacyAccessYearImportDialog::startImport()
{
    // Repeats the conditions under which refresh() enables the button, so that a call from
    // elsewhere obeys them too.
    if (_blocked || _directory.isEmpty() || !dataYear())
        return;
    // _mdbFiles is as old as the choice of the directory and matches in any letter case. The look
    // at the disk also finds a file that was added since, or one reached through a symbolic link.
    const bool hasOvtMain = std::any_of(_mdbFiles.begin(), _mdbFiles.end(),
                                        [](const QString &n) { return n.toLower() == QLatin1String("ovtmain.mdb"); })
                            || QFileInfo(QDir(_directory).filePath(QStringLiteral("ovtmain.mdb"))).isFile();
    if (!hasOvtMain) {
        OrvantaNotice::show(this, QStringLiteral("В каталоге нет ovtmain.mdb"));
        return;
    }
    // Asked at this point and not when the year is picked, so the answer fits the final target
    // year and the present state of the storage.
    const bool exists = _environment.yearHasDatabase && _environment.yearHasDatabase(_targetYear);
    if (exists) {
        // The question may run its own event loop, in which this dialog can be destroyed. self is
        // therefore tested first, and no member is touched after it has turned null.
        QPointer<LegacyAccessYearImportDialog> self(this);
        const bool replace = _environment.confirmReplace(this, _targetYear);
        if (!self || !replace)
            return;
    }
    // True only when the year has a database and the user agreed to replace it. It must be set
    // before accept(), whose finished signal makes the caller read it.
    _replace = exists;
    accept();
}

// Safe to repeat at any time after construction, as it sets each variable part anew from _blocked,
// _directory, _mdbFiles and _targetYear. A new field that the dialog shows should be brought in
// here.
void LegacyAccessYearImportDialog::refresh()
{
    _pick->setEnabled(!_blocked);
    _directoryLabel->setText(_directory.isEmpty() ? QStringLiteral("Каталог не выбран") : _directory);
    QString yearText = QStringLiteral("—");
    if (!_directory.isEmpty()) {
        const std::optional<int> year = dataYear();
        yearText = year ? QString::number(*year) : QStringLiteral("не определён (в имени каталога нет года)");
    }
    _dataYearLabel->setText(QStringLiteral("Год в данных: ") + yearText);

    _filesBlock->setVisible(!_directory.isEmpty());
    // takeAt() hands the item over to the caller, and deleting an item does not delete its widget,
    // so both are deleted here. Otherwise the old labels would stay on screen beneath the new
    // ones.
    while (QLayoutItem *item = _filesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *filesContent = _filesLayout->parentWidget();
    if (_mdbFiles.isEmpty()) {
        _filesLayout->addWidget(new QLabel(QStringLiteral("Не найдено"), filesContent));
    } else {
        for (int i = 0; i < _mdbFiles.size(); ++i) {
            // The divider goes before each name but the first, so three files get two lines.
            if (i > 0) {
                auto *line = new QFrame(filesContent);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Plain);
                line->setStyleSheet(QStringLiteral("color: #dddddd;"));
                _filesLayout->addWidget(line);
            }
            auto *name = new QLabel(_mdbFiles[i], filesContent);
            // Sets off the one file that startImport() insists on, in whatever letter case it is
            // written.
            if (_mdbFiles[i].toLower() == QLatin1String("ovtmain.mdb")) {
                QFont f = name->font();
                f.setWeight(QFont::DemiBold);
                name->setFont(f);
            }
            _filesLayout->addWidget(name);
        }
    }

    QList<OrvantaDropdownButton<int>::Item> items;
    // Built again each time, because a target year outside 2015 to 2026 changes the range.
    for (int y : offeredYears(_targetYear))
        items.append({y, QString::number(y)});
    // A blocked dialog gets no handler as well as a disabled list. Otherwise a picked year goes to
    // setTargetYear(), which leads back into refresh().
    if (_blocked)
        _yearList->setup(_targetYear, items, {});
    else
        _yearList->setup(_targetYear, items, [this](const int &y) { setTargetYear(y); });
    _yearList->setEnabled(!_blocked);
    // A directory alone is not enough: the import needs the year of the data, which can come only
    // from the path.
    _import->setEnabled(!_blocked && !_directory.isEmpty() && dataYear().has_value());
}
