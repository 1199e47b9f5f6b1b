/*
 * Lets the user step through, pick, delete and import report years. setSessionData() stores the
 * session and schedules loadYears() when the storage or year has changed; refresh() then derives
 * the items, the visible buttons and the enabled state from the stored fields. Switching, deleting
 * and importing depend on callbacks in the session data, and an action whose callback is missing
 * does nothing. While _busy is set, the controls are disabled and the actions return at once.
 */
#include "client/presentation/report_year_selector.h"

#include "client/presentation/report_year_dialogs.h"
#include "core/async/ui_async.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/legacy_import/presentation/legacy_access_year_import.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_data_source_mode.h"
#include "shared/presentation/widgets/standard_icons.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

QToolButton *iconButton(QWidget *parent, QStyle::StandardPixmap icon, const QString &tooltip, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(orvantaStandardIcon(parent, icon));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

ReportYearSelector::ReportYearSelector(std::shared_ptr<const AppContext> context, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    setObjectName(QStringLiteral("reportYearSelector"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _previous = iconButton(this, QStyle::SP_ArrowLeft, QStringLiteral("Предыдущий год"), QStringLiteral("previousYear"));
    _dropdown = new OrvantaDropdownButton<int>(this);
    _next = iconButton(this, QStyle::SP_ArrowRight, QStringLiteral("Следующий год"), QStringLiteral("nextYear"));
    _import = iconButton(this, QStyle::SP_ArrowDown, QStringLiteral("Импортировать год из базы старого типа"),
                         QStringLiteral("importLegacyYear"));
    _delete = iconButton(this, QStyle::SP_TrashIcon, QStringLiteral("Удалить базу выбранного года"),
                         QStringLiteral("deleteYear"));
    row->addWidget(_previous);
    row->addWidget(_dropdown, 1);
    row->addWidget(_next);
    row->addWidget(_import);
    row->addWidget(_delete);
    // The arrows step from the configured year and not through the list: at 2024 the next arrow
    // asks for 2025 even when 2025 is not offered. The year is read at the click, so it follows
    // the latest session data.
    connect(_previous, &QToolButton::clicked, this, [this] { switchTo(_data.config.year - 1); });
    connect(_next, &QToolButton::clicked, this, [this] { switchTo(_data.config.year + 1); });
    connect(_delete, &QToolButton::clicked, this, &ReportYearSelector::deleteCurrentYear);
    connect(_import, &QToolButton::clicked, this, &ReportYearSelector::importLegacyYear);
    // The buttons' visibility depends on the supervisor flag, so a change of the user session has
    // to redraw them.
    if (const auto session = _context->find<AppUserSessionService>())
        connect(session.get(), &AppUserSessionService::changed, this, &ReportYearSelector::refresh);
}

void ReportYearSelector::setSessionData(const OrvantaSessionData &data)
{
    _data = data;
    QString storage;
    // Resolving the active entry can throw; the storage then counts as empty and the selector goes
    // on working.
    try {
        storage = data.config.databases.isEmpty() ? QString() : data.config.resolvedActiveEntry(data.applicationRoot).path;
    } catch (const std::exception &) {
        storage.clear();
    }
    // Only the storage path and the year decide whether to scan again, for example "D:/data|2024"
    // becoming "D:/data|2025". Other session changes just redraw.
    const QString fingerprint = storage + QLatin1Char('|') + QString::number(data.config.year);
    if (fingerprint != _loadedFingerprint) {
        _loadedFingerprint = fingerprint;
        QPointer<ReportYearSelector> self(this);
        // The scan is put off, and the guarded pointer covers a selector destroyed in the
        // meantime.
        orvanta::async::afterFrame(this, [self] {
            if (self)
                self->loadYears();
        });
    }
    refresh();
}

QList<int> ReportYearSelector::offeredYears() const
{
    QList<int> years = _years;
    // The configured year is offered even before the first scan or when the scan did not find it:
    // found years 2022 and 2023 with 2025 configured give 2022, 2023, 2025.
    if (!years.contains(_data.config.year))
        years.append(_data.config.year);
    std::sort(years.begin(), years.end());
    return years;
}

void ReportYearSelector::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    // Redrawn before the signal, so listeners find the buttons already in their new state.
    refresh();
    emit busyChanged();
}

void ReportYearSelector::loadYears()
{
    setBusy(true);
    // Only the latest load may set the years and clear the busy state. The remote branch below
    // also takes a number, so it discards a local scan still running.
    const quint64 number = ++_loadNumber;
    const int year = _data.config.year;
    const auto mode = _context->find<OrvantaDataSourceMode>();
    // With a remote source no local folder is scanned, and the configured year is the only one
    // offered.
    if (mode && mode->remote) {
        _years = {year};
        setBusy(false);
        emit yearsLoaded();
        return;
    }
    QString storage;
    try {
        storage = normalizeDatabaseStorageRoot(_data.config.resolvedActiveEntry(_data.applicationRoot).path,
                                               _data.applicationRoot);
    } catch (const std::exception &) {
        storage.clear();
    }
    // The job captures just the storage path, by value, and touches no member. An empty path gives
    // an empty list, to which offeredYears() still adds the configured year.
    orvanta::async::runThen(
        this, [storage] { return storage.isEmpty() ? QList<int>() : discoverYearsWithDatabase(storage); },
        [this, number](QList<int> years) {
            if (number != _loadNumber)
                return;
            _years = years;
            setBusy(false);
            emit yearsLoaded();
        },
        [this, number, year](const QString &) {
            if (number != _loadNumber)
                return;
            // A failed scan falls back to the year configured when the load began and still
            // reports yearsLoaded, so whoever waits for it is not left waiting.
            _years = {year};
            setBusy(false);
            emit yearsLoaded();
        });
}

void ReportYearSelector::refresh()
{
    const auto session = _context->find<AppUserSessionService>();
    const bool supervisor = session && session->isSupervisor();
    const auto mode = _context->find<OrvantaDataSourceMode>();
    // Without a registered mode the source counts as local.
    const bool local = !(mode && mode->remote);
    _previous->setVisible(supervisor);
    _next->setVisible(supervisor);
    // Deleting a year is a supervisor's decision (the operation refuses others too).
    _delete->setVisible(local && supervisor);
    // So is importing one (the operation refuses others too).
    _import->setVisible(local && supervisor);
    QList<OrvantaDropdownButton<int>::Item> items;
    for (int y : offeredYears())
        items.append({y, QString::number(y)});
    // Selects the configured year again on each redraw, so the dropdown follows the session and
    // not the last click.
    _dropdown->setup(_data.config.year, items, [this](const int &y) { switchTo(y); });
    // The casts give the list a single element type, which a braced list of different pointer
    // types could not deduce.
    for (QWidget *w : {static_cast<QWidget *>(_previous), static_cast<QWidget *>(_dropdown),
                       static_cast<QWidget *>(_next), static_cast<QWidget *>(_import),
                       static_cast<QWidget *>(_delete)})
        w->setEnabled(!_busy);
}

// The arrows and the dropdown both come through here, so this one check covers them all.
void ReportYearSelector::switchTo(int year)
{
    if (_busy || !_data.switchReportYear)
        return;
    _data.switchReportYear(this, year, {});
}

void ReportYearSelector::deleteCurrentYear()
{
    if (_busy || !_data.deleteCurrentReportYear)
        return;
    const int year = _data.config.year;
    QPointer<ReportYearSelector> self(this);
    // _askDelete, when set, answers in place of the dialog.
    const std::optional<bool> answer = _askDelete ? _askDelete(this, year) : showDeleteReportYearDialog(this, year);
    // The dialog runs its own event loop, in which the selector may be destroyed, so the pointer
    // is checked before any member is used. Both a refusal and no answer stop here.
    if (!self || answer != true)
        return;
    setBusy(true);
    // Success and failure are handled alike: the selector is unlocked and the years are read
    // again. The direct call to loadYears() matters when storage and year stay the same, as
    // setSessionData() would then start no scan.
    _data.deleteCurrentReportYear(this, [self](const std::optional<QString> &) {
        if (!self)
            return;
        self->setBusy(false);
        self->loadYears();
    });
}

void ReportYearSelector::importLegacyYear()
{
    if (_busy || !_data.importLegacyAccessYear)
        return;
    // _showImport, when set, takes the place of the real dialog and receives the same session data
    // and configured year.
    if (_showImport)
        _showImport(this, _data, _data.config.year);
    else
        showLegacyAccessYearImportDialog(this, _data, _data.config.year);
}
