/*
 * Takes a legacy year import from the environment checks through the dialog to the closing notice.
 * The checks run in the background, and their results open the dialog on the view's window; when
 * it is accepted, an ImportRun covers the window with the progress view and calls the session's
 * import function. Each step works on copies of the session and of the finished callback, and
 * widgets that may vanish in between are held by QPointer. A cancelled dialog or a failed step
 * still leads to the finished callback.
 */
#include "features/legacy_import/presentation/legacy_access_year_import.h"

#include "core/async/ui_async.h"
#include "features/legacy_import/data/access_dump_runner.h"
#include "features/legacy_import/domain/access_dump_texts.h"
#include "features/legacy_import/presentation/legacy_access_import_progress_view.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

const QString kTag = QStringLiteral("AccessImport");

// One import after the dialog: lives on the window, because the view that
// asked (the year chooser) is rebuilt when the new year opens.
class ImportRun : public QObject {
public:
    ImportRun(QWidget *window, OrvantaSessionData session, std::function<void()> finished)
        : QObject(window), _window(window), _session(std::move(session)), _finished(std::move(finished))
    {
    }

    // Called once per run. The view and the ticker are created before the first check, because the
    // early exits go through end(), which uses both.
    void start(const QString &directory, int targetYear, bool replace)
    {
        _view = new LegacyAccessImportProgressView(_window);
        _stopwatch.start();
        _ticker = new QTimer(this);
        connect(_ticker, &QTimer::timeout, this, [this] {
            if (_view)
                _view->setElapsedMs(_stopwatch.elapsed());
        });
        // Keeps the elapsed time moving through stages that report no progress.
        _ticker->start(1000);
        // The year of the data comes from the directory path and the target year from the dialog;
        // the two may differ.
        const std::optional<int> dataYear = accessdump::tryParseYearFromDirectoryPath(directory);
        if (!dataYear) {
            end(QStringLiteral("Год в данных не определён по имени каталога"), targetYear);
            return;
        }
        if (!_session.importLegacyAccessYear) {
            end(QStringLiteral("Импорт Access недоступен при подключении к серверу"), targetYear);
            return;
        }
        LegacyAccessYearImportArguments arguments;
        arguments.dataYear = *dataYear;
        arguments.legacyDirectoryPath = directory;
        arguments.targetYear = targetYear;
        arguments.replaceExistingYear = replace;
        // The window may be destroyed, and this run with it, while the import still holds the
        // callbacks; self is then null and they do nothing. They touch widgets directly, so they
        // have to be called on the UI thread.
        QPointer<ImportRun> self(this);
        arguments.onAccessImportProgress = [self](int percent) {
            if (self && self->_view) {
                self->_view->setPercent(percent);
                self->_view->setElapsedMs(self->_stopwatch.elapsed());
            }
        };
        arguments.onAccessImportStage = [self](const QString &stage) {
            if (self && self->_view)
                self->_view->setStage(stage);
        };
        // No error text means success.
        _session.importLegacyAccessYear(arguments, [self, targetYear](const std::optional<QString> &error) {
            if (self)
                self->end(error, targetYear);
        });
    }

private:
    // The single way out of a run, for success and failure alike.
    void end(const std::optional<QString> &error, int targetYear)
    {
        _ticker->stop();
        // The view goes before the notice appears, since it raises itself over new children of the
        // window. Deleting it clears the QPointer, so a late progress call finds no view and is
        // ignored.
        delete _view;
        if (error)
            AppLogger::instance().error(QStringLiteral("AccessImportDialog: ошибка импорта: ") + *error, kTag);
        if (_window)
            OrvantaNotice::show(_window, error ? QStringLiteral("Ошибка импорта: ") + *error
                                               : QStringLiteral("Импорт года %1 завершён успешно").arg(targetYear));
        if (_finished)
            _finished();
        // Deferred, because end() may be running inside a callback that belongs to this object's
        // own import.
        deleteLater();
    }

    QPointer<QWidget> _window;
    OrvantaSessionData _session;
    std::function<void()> _finished;
    QPointer<LegacyAccessImportProgressView> _view;
    QTimer *_ticker = nullptr;
    QElapsedTimer _stopwatch;
};

} // namespace

void showLegacyAccessYearImportDialog(QWidget *view, const OrvantaSessionData &session, int year,
                                      std::function<void()> finished, LegacyAccessYearImportEnvironment environment)
{
    auto done = [finished] {
        if (finished)
            finished();
    };
    if (!view) {
        done();
        return;
    }
    if (!environment.locateTool)
        environment.locateTool = &resolveAccessDumpExecutable;
    if (!environment.runChecks)
        environment.runChecks = &runAccessImportEnvironmentChecks;
    // Works out the storage root once and keeps it in the predicate. If the root can't be resolved
    // it stays empty, and the predicate answers false for every year: the dialog then asks no
    // replace question and replaceExistingYear stays false.
    if (!environment.dialog.yearHasDatabase) {
        QString storageRoot;
        try {
            storageRoot = normalizeDatabaseStorageRoot(
                session.config.resolvedActiveEntry(session.applicationRoot).path, session.applicationRoot);
        } catch (const std::exception &) {
            storageRoot.clear();
        }
        environment.dialog.yearHasDatabase = [storageRoot](int y) {
            return !storageRoot.isEmpty() && yearDatabaseFileExists(storageRoot, y);
        };
    }
    const QString root = session.applicationRoot;
    const auto locate = environment.locateTool;
    const auto check = environment.runChecks;
    // The checks start the tool's self-test, which may take seconds.
    QFuture<QList<AccessImportCheckResult>> checks = orvanta::async::submit([root, locate, check] {
        // Runs off the UI thread, hence only copied values and no widget are used here. An
        // exception becomes a single warning row, so the dialog can still open.
        try {
            return check(locate(root));
        } catch (const std::exception &) {
            return QList<AccessImportCheckResult>{{QStringLiteral("check_failed"), QStringLiteral("Проверка окружения"),
                                                   AccessImportCheckStatus::warning,
                                                   QStringLiteral("Не удалось выполнить проверки окружения.")}};
        }
    });
    QPointer<QWidget> guard(view);
    orvanta::async::whenDone(
        checks, view,
        [guard, session, year, done, environment](QList<AccessImportCheckResult> results) {
            // The view may have been destroyed while the checks ran; without a window there is
            // nothing to show the dialog on.
            QWidget *window = guard ? guard->window() : nullptr;
            if (!window) {
                done();
                return;
            }
            auto *dialog = new LegacyAccessYearImportDialog(results, year, environment.dialog, window);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<QWidget> windowGuard(window);
            // The dialog deletes itself after closing, so its choices are read here, while the
            // finished signal is being handled.
            QObject::connect(dialog, &QDialog::finished, window, [dialog, windowGuard, session, done](int result) {
                if (result != QDialog::Accepted) {
                    done();
                    return;
                }
                if (!windowGuard) {
                    AppLogger::instance().error(QStringLiteral("AccessImportDialog: нет контекста для прогресса импорта"),
                                                kTag);
                    done();
                    return;
                }
                auto *run = new ImportRun(windowGuard, session, done);
                run->start(dialog->chosenDirectory(), dialog->targetYear(), dialog->replaceExistingYear());
            });
            // Returns at once; the outcome arrives through the finished signal connected above.
            dialog->open();
        },
        [done](const QString &) { done(); });
}
