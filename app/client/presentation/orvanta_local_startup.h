#pragma once

#include "client/local_year_opening.h"
#include "client/presentation/app.h"
#include "core/database/year_sqlite_databases.h"
#include "shared/presentation/storage_dialogs/storage_dialog_results.h"
#include "shared/services/config/app_runtime_config.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

// What the local start-up asks of the outside world: the dialogs it opens
// and how it ends the process. Empty members mean the real ones.
struct LocalStartupEnvironment {
    std::function<void(int exitCode)> exitProcess;
    std::function<void(QWidget *parent, const QString &message)> showNotice;
    std::function<std::optional<DatabaseStorageDialogResult>(QWidget *parent, const QString &applicationRoot,
                                                             const QString &initialPath)>
        askFirstStorage;
    std::function<std::optional<UnavailableStorageRepairResult>(QWidget *parent, const QString &applicationRoot,
                                                                const AppRuntimeConfig &settings)>
        askRepair;

    // What the root view asks of the user once the pair is open.
    App::Environment app;

    // The same with every empty member filled with the real behaviour.
    LocalStartupEnvironment withDefaults() const;
};

// The start view of local mode: shows a failed program update once, asks
// for a first storage when none is configured, repairs a storage whose
// folder is missing or unusable, and opens the active year's databases.
class OrvantaLocalStartup : public QWidget {
    Q_OBJECT
public:
    enum class Phase { Opening, Open, Failed, Exited };

    // `startedOpening`, when valid, is the opening of the configured year
    // begun by whoever read the settings, taken in place of one of its own.
    OrvantaLocalStartup(QString applicationRoot, AppRuntimeConfig settings, std::optional<QString> programApplyNotice,
                        LocalStartupEnvironment environment = {}, QWidget *parent = nullptr,
                        QFuture<LocalYearOpening> startedOpening = {});

    // Opens the configured year off the UI thread, as the start-up would.
    static QFuture<LocalYearOpening> beginOpening(const QString &applicationRoot, const AppRuntimeConfig &settings);
    // Closes, off the UI thread, whatever an opening nobody takes opens.
    static void dropOpening(QFuture<LocalYearOpening> opening);
    ~OrvantaLocalStartup() override;

    Phase phase() const { return _phase; }
    // The settings in force after the storage dialogs.
    const AppRuntimeConfig &settings() const { return _settings; }
    // The year pair open now (the root view's, once it is shown).
    std::optional<YearSqliteDatabases> databases() const;
    bool importLegacyYearOnStart() const { return _importLegacyYearOnStart; }
    // The root view, once the pair is open.
    App *app() const { return _app; }

signals:
    void phaseChanged(OrvantaLocalStartup::Phase phase);

private:
    void start();
    void runFirstStorageFlow();
    void openActiveStorage();
    void repairStorage(bool logRepair);
    void dropFirstOpening();
    void saveThen(AppRuntimeConfig settings, std::function<void()> next);
    void showOpen();
    void showFailure(const QString &text);
    void exitProcess(int code);
    void setContent(QWidget *content);
    void setPhase(Phase phase);

    QString _applicationRoot;
    AppRuntimeConfig _settings;
    std::optional<QString> _programApplyNotice;
    LocalStartupEnvironment _environment;

    bool _started = false;
    // The configured year, opened on a worker from the start, while the
    // start view is shown; taken by the first opening.
    QFuture<LocalYearOpening> _firstOpening;
    bool _noticeShown = false;
    bool _importLegacyYearOnStart = false;
    std::optional<YearSqliteDatabases> _databases;
    QPointer<App> _app;
    Phase _phase = Phase::Opening;

    QVBoxLayout *_layout;
    QPointer<QWidget> _content;
};
