/*
 * Loads the report levels and shows a busy mark, an error or the list in their place. load()
 * fetches the levels through the executor, and its result, or its failure, updates the fields from
 * which refresh() redraws everything. The selected level comes from the session's config, and a
 * pick leaves through the session's callback. A running number lets only the latest load change
 * the state.
 */
#include "client/presentation/report_level_dropdown.h"
#include "core/theme/presentation/app_theme.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "shared/app/app_context.h"
#include "shared/presentation/widgets/orvanta_busy_mark.h"
#include "shared/services/logging/app_logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {
const QString kTag = QStringLiteral("ReportLevel");
}

// Nothing is loaded here: _busy starts as true, so the busy mark shows until the first load
// finishes.
ReportLevelDropdown::ReportLevelDropdown(std::shared_ptr<const AppContext> context, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    setObjectName(QStringLiteral("reportLevelDropdown"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _progress = new OrvantaBusyMark(16, this);
    _error = new QLabel(QStringLiteral("Ошибка загрузки"), this);
    _error->setObjectName(QStringLiteral("reportLevelError"));
    setTextColor(_error, QColor(0xb3, 0x26, 0x1e));
    _dropdown = new OrvantaDropdownButton<std::optional<qint64>>(this);
    row->addWidget(_progress);
    row->addWidget(_error);
    row->addWidget(_dropdown, 1);
    refresh();
}

void ReportLevelDropdown::setSessionData(const OrvantaSessionData &data)
{
    _data = data;
    refresh();
}

void ReportLevelDropdown::setLevelListVersion(int version)
{
    // The stored version starts at -1, so a first version of 0 already loads, while repeating the
    // same version does nothing.
    if (version == _levelListVersion)
        return;
    _levelListVersion = version;
    QPointer<ReportLevelDropdown> self(this);
    // The load is put off, and the guarded pointer covers a widget destroyed before it runs.
    orvanta::async::afterFrame(this, [self] {
        if (self)
            self->load();
    });
}

void ReportLevelDropdown::load()
{
    _busy = true;
    _resetDone = false;
    _failure.reset();
    refresh();
    // Both outcomes compare this number with the latest one. If load 2 starts while load 1 runs,
    // the result of 1 is dropped and the busy mark stays until 2 ends.
    const quint64 number = ++_loadNumber;
    const auto source = _context->find<ReportLevelsSource>();
    const auto executor = _context->find<SerialExecutor>();
    auto finish = [this, number](QList<ReportLevelsSource::Level> levels, bool fromStore) {
        if (number != _loadNumber)
            return;
        _levels = std::move(levels);
        _busy = false;
        refresh();
        const std::optional<qint64> active = _data.config.activeSubReportId;
        // No active level means the annual one, which always exists. With active level 7 and
        // levels 3 and 5 in the store, this ends as false and the switch to the annual level is
        // requested.
        bool listed = !active;
        for (const auto &level : _levels)
            listed = listed || level.id == *active;
        // Only the store can tell that a level is gone.
        if (fromStore && !listed && !_resetDone && _data.switchActiveSubReport) {
            _resetDone = true;
            _data.switchActiveSubReport(std::nullopt, [](const std::optional<QString> &error) {
                if (error)
                    AppLogger::instance().warning(QStringLiteral("Сброс активного подотчёта: ") + *error, kTag);
            });
        }
        // The reset above has only been requested by now, so listeners may still see the old
        // active level in the session.
        emit loaded();
    };
    if (!source || !source->listActiveOrderedBySort || !executor) {
        // No report levels store in this build: the annual level, and the
        // active level by its id.
        QList<ReportLevelsSource::Level> known;
        if (const auto active = _data.config.activeSubReportId)
            known.append({*active, QStringLiteral("Подотчёт %1").arg(*active)});
        // Passing false keeps the active level from being reset, since this list was not read from
        // a store. Active level 7 is offered as "Подотчёт 7".
        finish(known, false);
        return;
    }
    // The task carries its own copy of the function and no pointer to the widget, so it does not
    // depend on the widget's lifetime.
    const auto list = source->listActiveOrderedBySort;
    orvanta::async::whenDone(executor->submit([list] { return list(); }), this,
                             [finish](QList<ReportLevelsSource::Level> levels) { finish(std::move(levels), true); },
                             [this, number](const QString &error) {
                                 if (number != _loadNumber)
                                     return;
                                 AppLogger::instance().warning(
                                     QStringLiteral("Не удалось загрузить уровни отчёта: ") + error, kTag);
                                 // A failed read says nothing about which levels exist, so the
                                 // list is emptied but the active level is not reset.
                                 _levels.clear();
                                 _failure = error;
                                 _busy = false;
                                 refresh();
                                 emit loaded();
                             });
}

void ReportLevelDropdown::refresh()
{
    _progress->setVisible(_busy);
    _error->setVisible(!_busy && _failure.has_value());
    _error->setToolTip(_failure.value_or(QString()));
    _dropdown->setVisible(!_busy && !_failure);
    QList<OrvantaDropdownButton<std::optional<qint64>>::Item> items;
    items.append({std::nullopt, QStringLiteral("Годовой")});
    // Stays empty, which selects the annual item, when no level is active or the active one is not
    // in the list.
    std::optional<qint64> selected;
    for (const auto &level : _levels) {
        items.append({level.id, level.title});
        if (_data.config.activeSubReportId == level.id)
            selected = level.id;
    }
    // The handler keeps the callback as it is now; setSessionData() calls refresh(), which
    // replaces it with the new one.
    const auto switchLevel = _data.switchActiveSubReport;
    // The outer optional is always filled, meaning that something is selected; an empty inner one
    // is the annual level.
    _dropdown->setup(std::optional<std::optional<qint64>>(std::in_place, selected), items, [switchLevel](const std::optional<qint64> &id) {
        if (switchLevel)
            switchLevel(id, {});
    });
}
