// The commands of the form entry screen over the real store, locally and
// through a server on 127.0.0.1.
#include "core/async/serial_executor.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "../form_transfer/transfer_test_cells.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/data/remote_form_controls_repository.h"
#include "features/form_data_entry/presentation/form_data_entry_screen.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/form_printing/data/form_print_docx_package.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "features/form_transfer/data/local_form_data_transfer_repository.h"
#include "features/form_transfer/data/remote_form_data_transfer_repository.h"
#include "form_data_entry_test_stores.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/menu/orvanta_menu_strip.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/export/docx_document_writer.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/xlsx_workbook_reader.h"
#include "shared/presentation/dialogs/form_entry_controls_progress_dialog.h"
#include "support/ui_wait.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMainWindow>
#include <QEventLoop>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Creates missing parent folders and replaces an existing file. ASSERT_TRUE returns only from this
// helper, so after a failed open the case is marked as failed but its caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Makes a small .docx in memory: one table with a heading row and three numbered rows whose figure
// cells are empty, for the official print to use as its template.
QByteArray templateBytes()
{
    DocxDocumentWriter writer;
    writer.addTable({{QStringLiteral("Строка"), QStringLiteral("Гр.3"), QStringLiteral("Гр.4")},
                     {QStringLiteral("1"), {}, {}},
                     {QStringLiteral("2"), {}, {}},
                     {QStringLiteral("3"), {}, {}}});
    return writer.toBytes();
}

// A point where a worker waits until the case lets it go.
class Gate {
public:
    // Blocks until release() has been called. The condition is a stored flag, so a release that
    // comes first is not lost, and a spurious wakeup goes back to waiting.
    void wait()
    {
        std::unique_lock lock(_mutex);
        _open.wait(lock, [this] { return _released; });
    }
    void release()
    {
        {
            std::lock_guard lock(_mutex);
            _released = true;
        }
        // Notifies after the inner block has given up the mutex, so a woken worker does not at
        // once run into a lock still held here. The gate then stays open for later callers too,
        // until close().
        _open.notify_all();
    }
    // Shuts the gate for another round. Call it only when the released worker has passed: one that
    // wakes after this sees false again and goes on waiting.
    void close()
    {
        std::lock_guard lock(_mutex);
        _released = false;
    }

private:
    std::mutex _mutex;
    std::condition_variable _open;
    // Gates start closed, so any code that reaches wait() before a release stops there.
    bool _released = false;
};

// The transfer store held at a form's import until the case lets it go, so
// that what the progress dialog shows while the file is written is seen.
class HeldFormImport final : public FormDataTransferStore {
public:
    // Shares ownership of the real store but only refers to the gate, which must therefore outlive
    // this object.
    HeldFormImport(std::shared_ptr<FormDataTransferStore> inner, Gate &gate) : _inner(std::move(inner)), _gate(gate)
    {
    }

    // Table imports are forwarded without waiting; only the form and organisation imports are
    // held.
    TransferFileImportReport importTableFromOvtText(qint64 hospitalId,
                                                    const std::optional<FormTableLayoutForEntry> &layout,
                                                    qint64 tableId, const QString &text, bool formFieldIsId,
                                                    int year) override
    {
        return _inner->importTableFromOvtText(hospitalId, layout, tableId, text, formFieldIsId, year);
    }
    TransferFileImportReport importSummaryTableFromLegacyText(const std::optional<FormTableLayoutForEntry> &layout,
                                                              qint64 summaryReportId, qint64 tableId,
                                                              const QString &text, bool formFieldIsId,
                                                              int year) override
    {
        return _inner->importSummaryTableFromLegacyText(layout, summaryReportId, tableId, text, formFieldIsId, year);
    }
    TransferFileImportReport importFormFromOvtText(qint64 formId, const QString &formName, qint64 hospitalId,
                                                   const QString &text, bool formFieldIsId, int year) override
    {
        // Waits before the inner call, so while the gate is closed nothing of the file has been
        // written. This blocks the calling thread, so the import has to run on the worker and not
        // on the interface thread.
        _gate.wait();
        return _inner->importFormFromOvtText(formId, formName, hospitalId, text, formFieldIsId, year);
    }
    TransferFileImportReport importHospitalFromOvtText(bool limitClearToChosenForms, qint64 hospitalId,
                                                       const QSet<QString> &chosenFormNamesUpper, const QString &text,
                                                       bool formFieldIsId, int year) override
    {
        _gate.wait();
        return _inner->importHospitalFromOvtText(limitClearToChosenForms, hospitalId, chosenFormNamesUpper, text,
                                                 formFieldIsId, year);
    }
    QByteArray exportHospitalOvdBytes(qint64 hospitalId, int year) override
    {
        return _inner->exportHospitalOvdBytes(hospitalId, year);
    }

private:
    std::shared_ptr<FormDataTransferStore> _inner;
    Gate &_gate;
};

// Runs each case against a local and a remote store. SetUp assembles the context, view model,
// window and screen, and replaces the dialogs and the file opener with functions that record what
// was asked and return answers kept in members. A case sets those answers, calls select() and
// run(), then checks notice(), the records and the stored cells.
class FormEntryCommandsTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // QTemporaryDir reports a failure to create its folder only through isValid(), and every
        // path below depends on both folders.
        ASSERT_TRUE(_storage.isValid() && _temp.isValid());
        if (GetParam() == StoreKind::remote) {
            // The remote kind opens its own client to the fixture's server and logs in before the
            // controls, print and transfer repositories are built on it.
            _client = std::make_unique<OrvantaApiClient>(
                QStringLiteral("http://127.0.0.1:%1").arg(_stores.server()->port()), QString());
            _client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
            _controls = std::make_shared<RemoteFormControlsRepository>(*_client);
        } else {
            _controls = std::make_shared<LocalFormControlsRepository>(_stores.year().main());
        }
        auto context = std::make_shared<AppContext>();
        FormDataEntryRepository *store = &_stores.store();
        auto builder = std::make_shared<RepositoryBuilder<FormDataEntryRepository>>();
        // The shared_ptr does not own the store, hence the empty deleter. The store belongs to
        // _stores, which is declared first in the fixture and so destroyed last.
        builder->build = [store] { return std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {}); };
        context->provide<RepositoryBuilder<FormDataEntryRepository>>(builder);
        if (_client)
            _print = std::make_shared<RemoteFormDataPrintRepository>(
            *_client, std::make_shared<RemoteFormDataEntryRepository>(*_client));
        else
            _print = std::make_shared<LocalFormDataPrintRepository>(_stores.year().main(), _stores.year().userData());
        auto print = std::make_shared<RepositoryBuilder<FormDataPrintStore>>();
        print->build = [p = _print] { return p; };
        context->provide<RepositoryBuilder<FormDataPrintStore>>(print);
        if (_client)
            _transfer = std::make_shared<RemoteFormDataTransferRepository>(*_client, remoteTransferCells(*_client));
        else
            _transfer = std::make_shared<LocalFormDataTransferRepository>(
                _stores.year().main(), _stores.year().userData(), localTransferCells(_stores.year().main(), _stores.year().userData()));
        auto transfer = std::make_shared<RepositoryBuilder<FormDataTransferStore>>();
        // Read at each build: a case may put a store of its own in.
        transfer->build = [this] { return _transfer; };
        context->provide<RepositoryBuilder<FormDataTransferStore>>(transfer);
        auto controls = std::make_shared<RepositoryBuilder<FormControlsRepository>>();
        // Captures the controls store itself, unlike the transfer builder above, which reads the
        // member at each build. Replacing _controls after SetUp would have no effect on this
        // builder.
        controls->build = [c = _controls] { return c; };
        context->provide<RepositoryBuilder<FormControlsRepository>>(controls);
        context->provide<SerialExecutor>(_executor);
        OrvantaSessionData data;
        data.applicationRoot = _temp.path();
        data.config.year = 2025;
        // The storage is a temporary folder of its own. Form templates are read from 2025/forms
        // below it, and group exports are written to 2025/data, while the figures come from
        // _stores.
        data.config.databases = {DatabaseStorageEntry{QStringLiteral("Основная база"), _storage.path()}};
        data.config.activeDatabasePath = _storage.path();
        context->provide<OrvantaSessionScope>(std::make_shared<OrvantaSessionScope>(data));
        _context = context;

        _viewModel = std::make_shared<FormDataEntryViewModel>(builder->build(), _executor, std::nullopt, _context);
        _window = std::make_unique<QMainWindow>();
        _window->resize(1200, 800);
        _screen = new FormDataEntryScreen(_context, _viewModel);
        _window->setCentralWidget(_screen);
        _window->show();
        // Starts from the real dialogs and replaces those that the cases reach; a real modal
        // window would stop the test until somebody closed it.
        auto dialogs = FormDataEntryScreen::defaultFileDialogs();
        // The lambdas capture the fixture and read its members when called, so a case can set the
        // picked files, the save path or the answer long after SetUp.
        dialogs.openFiles = [this](QWidget *, const QString &, const QString &, bool) { return _pickFiles; };
        dialogs.saveFile = [this](QWidget *, const QString &, const QString &) { return _savePath; };
        dialogs.pickFolder = [this](QWidget *) { return std::optional<QString>(_temp.filePath(QStringLiteral("books"))); };
        dialogs.confirm = [this](QWidget *, const QString &title, const QString &) {
            _asked.append(title);
            return _answer;
        };
        dialogs.confirmOfficial = [this](QWidget *, const QString &) {
            _asked.append(QStringLiteral("official"));
            // The menu rows are counted at the moment when the real dialog would be open over the
            // screen, and compared later by the case.
            _rowsUnderDialog.append(shownMenuRows());
            return true;
        };
        dialogs.showSkipped = [this](QWidget *, const QStringList &s) { _skipped = s; };
        dialogs.showFillPresence = [this](QWidget *, const FillPresenceReport &r) {
            _report = r;
            _rowsUnderDialog.append(shownMenuRows());
        };
        dialogs.showUncomputed = [](QWidget *, int, int) {};
        setExportTempDirectoryForTesting(_temp.path());
        // Returns no path unless a case sets one, which stands for a user who cancels the save.
        dialogs.saveDocument = [this](QWidget *, const QString &title, const QString &) {
            _asked.append(title);
            return _saveDocumentPath;
        };
        _screen->setFileDialogsForTesting(dialogs);
        // Records the path instead of starting a program. Setting _openerWorks to false plays a
        // system with no program for the file type.
        setOsFileOpener([this](const QString &path) {
            _opened.append(path);
            return _openerWorks;
        });
        // The load starts only after the dialogs and the opener are replaced, and SetUp ends when
        // it is finished, so each case begins with the organisation tree in place.
        _viewModel->load();
        waitIdle();
    }

    void TearDown() override
    {
        // The gates open first. If a case failed while the worker was held at one of them, drain()
        // below would otherwise never return.
        _beforeJob.release();
        _inStore.release();
        // Destroys the screen together with its window, since it is the central widget. After this
        // line _screen points to nothing usable.
        _window.reset();
        // Lets queued jobs end while the fixture's stores, gates and folders still exist; the
        // members are destroyed only after TearDown.
        _executor->drain();
        // The opener is set through a free function, not through the screen, and its lambda holds
        // this fixture, so it is taken out before the fixture goes.
        setOsFileOpener({});
        setExportTempDirectoryForTesting({});
    }

    // Spins the event loop until the view model has stopped loading. The state is tested again
    // after each signal, because a change may arrive while loading is still true. A silence of ten
    // seconds fails the helper.
    void waitIdle()
    {
        QSignalSpy changed(_viewModel.get(), &FormDataEntryViewModel::stateChanged);
        while (_viewModel->state().loading)
            ASSERT_TRUE(changed.wait(10000));
    }

    // Searches the organisation tree depth first and returns null when the id is absent. The
    // pointer leads into the tree, so use it before the tree is loaded again.
    const OrganisationTreeNode *node(qint64 id)
    {
        std::function<const OrganisationTreeNode *(const QList<OrganisationTreeNode> &)> find =
            [&](const QList<OrganisationTreeNode> &nodes) -> const OrganisationTreeNode * {
            for (const auto &n : nodes) {
                if (n.id == id)
                    return &n;
                if (const auto *f = find(n.children))
                    return f;
            }
            return nullptr;
        };
        return find(_viewModel->state().adminTree);
    }

    // Chooses an organisation or territory and then, if a key is given, an entry of the forms
    // tree. "f<form>" names a form and "t_<form>_<table>" one of its tables. With an empty key the
    // form selection is left as the organisation change made it.
    void select(qint64 nodeId, const QString &formsKey = {})
    {
        const OrganisationTreeNode *n = node(nodeId);
        ASSERT_TRUE(n);
        _viewModel->selectLeaf(*n);
        waitIdle();
        if (formsKey.isEmpty())
            return;
        _screen->selectFormsTreeKey(formsKey);
        if (formsKey.startsWith(QLatin1String("t_"))) {
            // A form's tables may still be loading when one of them is selected. The spy is
            // attached before the first attempt, and only if that attempt fails does the helper
            // wait for tablesLoaded; the attempt after this block must then succeed.
            QSignalSpy loaded(_screen, &FormDataEntryScreen::tablesLoaded);
            if (!_screen->resolveFormTreeSelection()) {
                ASSERT_TRUE(loaded.wait(10000));
            }
        }
        ASSERT_TRUE(_screen->resolveFormTreeSelection());
    }

    // Runs a menu item and waits until its job has ended.
    void run(OrvantaMenuBarRow *row, const QString &id)
    {
        // wait() succeeds only for a signal that arrives while it is waiting, so this helper suits
        // commands that finish later through the event loop. A command the user declines is
        // triggered directly instead, as the clearing case does.
        QSignalSpy finished(_screen, &FormDataEntryScreen::jobFinished);
        ASSERT_TRUE(row->trigger(id)) << id.toStdString();
        ASSERT_TRUE(finished.wait(30000)) << id.toStdString();
    }

    // The rows each menu strip shows, as a modal dialog's nested loop finds
    // them (deferred deletions do not run there): one each.
    QList<int> shownMenuRows() const
    {
        // A dialog's own loop: queued events (the new row's show) run,
        // deferred deletions do not.
        QEventLoop loop;
        QTimer poll;
        int polls = 0;
        // Looks every 5 ms and leaves as soon as both menus show a row. After 1000 fruitless
        // looks, about five seconds, it gives up and returns the counts as they are, so a missing
        // row appears as a wrong number and not as a hang.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            const auto rows = visibleRows();
            if ((rows[0] >= 1 && rows[1] >= 1) || ++polls > 1000)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        return visibleRows();
    }

    QList<int> visibleRows() const
    {
        QList<int> counts;
        // The order is fixed: organisation menu first, forms menu second. The cases compare
        // against {1, 1} in that order.
        for (OrvantaMenuBarRow *row : {_screen->organisationMenu(), _screen->formsMenu()}) {
            const auto *strip = row->findChild<OrvantaMenuStrip *>();
            int shown = 0;
            // Counts only direct children that are visible and still in the layout. A replaced row
            // that has left the layout but awaits deletion is thereby not taken for a current one.
            for (QWidget *w : strip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                shown += w->isVisible() && strip->layout()->indexOf(w) >= 0 ? 1 : 0;
            counts.append(shown);
        }
        return counts;
    }

    // Gives the text of the window's current notice, or an empty string when there is none, so a
    // case can compare it without a null check.
    QString notice() const
    {
        const OrvantaNotice *n = OrvantaNotice::of(_window.get());
        return n ? n->text() : QString();
    }

    // Finds a menu entry at any depth. Null means that the menu has no such entry, and one case
    // relies on this to show that a command is not offered.
    const OrvantaMenuEntry *entry(OrvantaMenuBarRow *row, const QString &id) const
    {
        std::function<const OrvantaMenuEntry *(const QList<OrvantaMenuEntry> &)> find =
            [&](const QList<OrvantaMenuEntry> &entries) -> const OrvantaMenuEntry * {
            for (const auto &e : entries) {
                if (e.id == id)
                    return &e;
                if (const auto *f = find(e.children))
                    return f;
            }
            return nullptr;
        };
        return find(row->entries());
    }

    // Declared first, so it outlives the repositories, view model and window below, which hold
    // references or borrowed pointers into it.
    FormDataEntryTestStores _stores{GetParam()};
    std::unique_ptr<OrvantaApiClient> _client;
    std::shared_ptr<FormControlsRepository> _controls;
    std::shared_ptr<FormDataPrintStore> _print;
    std::shared_ptr<FormDataTransferStore> _transfer;
    // Holds the worker before a load begins, whereas _inStore holds it inside the transfer store,
    // just before the write.
    Gate _beforeJob;
    Gate _inStore;
    // The view model and the context share this executor, so a job that blocks it delays all later
    // work of the screen.
    std::shared_ptr<SerialExecutor> _executor = std::make_shared<SerialExecutor>();
    QTemporaryDir _storage;
    QTemporaryDir _temp;
    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<FormDataEntryViewModel> _viewModel;
    std::unique_ptr<QMainWindow> _window;
    FormDataEntryScreen *_screen = nullptr;
    // From here on come the prepared answers of the replaced dialogs, followed by the records of
    // what the screen asked, skipped, opened and reported.
    QStringList _pickFiles;
    std::optional<QString> _savePath;
    std::optional<QString> _saveDocumentPath;
    bool _openerWorks = true;
    bool _answer = true;
    QList<QList<int>> _rowsUnderDialog;
    QStringList _asked;
    QStringList _skipped;
    QStringList _opened;
    std::optional<FillPresenceReport> _report;
};

} // namespace

TEST_P(FormEntryCommandsTest, MenusFollowTheSelection)
{
    const auto &ids = _stores.year().ids();
    OrvantaMenuBarRow *forms = _screen->formsMenu();
    OrvantaMenuBarRow *org = _screen->organisationMenu();
    // With nothing selected, printing and the organisation's export are off, while the global
    // check is already available.
    EXPECT_FALSE(entry(forms, QStringLiteral("form_entry_print"))->enabled);
    EXPECT_TRUE(entry(forms, QStringLiteral("form_entry_control_global"))->enabled);
    EXPECT_FALSE(entry(org, QStringLiteral("form_entry_export_hospital"))->enabled);
    EXPECT_FALSE(entry(forms, QStringLiteral("form_entry_print_debug")));

    // A territory is not one organisation: the group export is enabled, the single export is not,
    // and its tooltip tells the user what to choose.
    select(ids.territoryNorth);
    EXPECT_TRUE(entry(org, QStringLiteral("form_entry_export_hospital_group"))->enabled);
    EXPECT_FALSE(entry(org, QStringLiteral("form_entry_export_hospital_one"))->enabled);
    EXPECT_EQ(entry(org, QStringLiteral("form_entry_export_hospital_one"))->tooltip,
              QStringLiteral("Выберите конкретное учреждение"));

    // With a table chosen, commands on the whole form are enabled as well as those on the table,
    // because the key carries both ids.
    select(ids.orgNorthHospital, QStringLiteral("t_%1_%2").arg(ids.formF11).arg(ids.tableF11_1000));
    EXPECT_TRUE(entry(forms, QStringLiteral("form_entry_print_official"))->enabled);
    EXPECT_TRUE(entry(forms, QStringLiteral("form_entry_excel_incoming_table"))->enabled);
    EXPECT_TRUE(entry(org, QStringLiteral("form_entry_clear_table"))->enabled);
    EXPECT_EQ(entry(org, QStringLiteral("form_entry_import_hospital_forms"))->tooltip, QStringLiteral("Формы: все"));

    // Another organisation drops the form selection at once.
    select(ids.orgNorthClinic);
    // select() was given no forms key this time, so the print and clear commands can be off only
    // because the earlier form selection was dropped.
    EXPECT_FALSE(entry(forms, QStringLiteral("form_entry_print"))->enabled);
    EXPECT_FALSE(entry(org, QStringLiteral("form_entry_clear_form"))->enabled);
}

TEST_P(FormEntryCommandsTest, GlobalCheckOpensTheViolationsWindow)
{
    const auto &ids = _stores.year().ids();
    // With no form expanded only the inter-table and inter-form controls run,
    // which Больница Южная passes: the window opens empty.
    select(ids.orgSouthHospital);
    run(_screen->formsMenu(), QStringLiteral("form_entry_control_global"));
    EXPECT_EQ(notice(), QStringLiteral("Ошибок контроля нет"));
    EXPECT_TRUE(_screen->violationsWindow()->isOpen());
    EXPECT_TRUE(_screen->violations().isEmpty());

    // Expanded, its tables bring their own controls, and the cycle control fails.
    select(ids.orgSouthHospital, QStringLiteral("t_%1_%2").arg(ids.formF11).arg(ids.tableF11_1000));
    run(_screen->formsMenu(), QStringLiteral("form_entry_control_global"));
    EXPECT_EQ(_screen->activeControlKind(), FormEntryControlCheckKind::globalAll);
    EXPECT_TRUE(_screen->violationsWindow()->isOpen());
    EXPECT_FALSE(_screen->violations().isEmpty());
    // The command stays checked while its violations window is open, and the caption names the
    // scope and the organisation that were checked.
    EXPECT_TRUE(entry(_screen->formsMenu(), QStringLiteral("form_entry_control_global"))->checked);
    EXPECT_EQ(_screen->violationsWindow()->caption().contextLabel, QStringLiteral("все формы"));
    EXPECT_EQ(_screen->violationsWindow()->caption().entityTitle, QStringLiteral("Больница Южная"));
    // Either of two openings is accepted, since the wording is not what this case is about; the
    // failing text is printed.
    EXPECT_TRUE(notice().startsWith(QStringLiteral("Обнаружены ошибки контроля")) ||
                notice().startsWith(QStringLiteral("Контроль: нарушений")))
        << notice().toStdString();
}

TEST_P(FormEntryCommandsTest, OfficialPrintWarnsAfterAChange)
{
    const auto &ids = _stores.year().ids();
    // The official print finds its template by year and form name below the storage, as a .txt and
    // .docx pair. Both must be there before the command runs.
    writeFile(_storage.filePath(QStringLiteral("2025/forms/Ф11.txt")), "1,2,2,(1000),3,1,4,3\n");
    writeFile(_storage.filePath(QStringLiteral("2025/forms/Ф11.docx")), templateBytes());
    select(ids.orgNorthHospital, QStringLiteral("f%1").arg(ids.formF11));
    run(_screen->formsMenu(), QStringLiteral("form_entry_print_official"));
    // The first print asks exactly one question, and the line after this checks that the menus
    // show one row each under it.
    EXPECT_EQ(_asked, QStringList{QStringLiteral("official")});
    EXPECT_EQ(_rowsUnderDialog, (QList<QList<int>>{{1, 1}}));
    EXPECT_EQ(notice(), QStringLiteral("Печать формы завершена. Документ открыт программой по умолчанию для .docx."));
    ASSERT_EQ(_opened.size(), 1);
    EXPECT_TRUE(QFileInfo(_opened[0]).fileName().startsWith(QStringLiteral("Ф11 ЦРБ Северная 2025")));

    // Changes a figure in the database behind the screen's back, after the printout was stored.
    // The second print must notice this by itself and put the warning in place of the usual
    // success text.
    _stores.year().setCellAt(ids.orgNorthHospital, ids.tableF11_1000, 1, 3, 11);
    run(_screen->formsMenu(), QStringLiteral("form_entry_print_official"));
    EXPECT_EQ(_asked.size(), 1) << "a stored printout is reopened without asking";
    EXPECT_EQ(notice(), QStringLiteral("Внимание! После печати формы в нее были внесены изменения!"));
}

// Without a program for .docx: the reprint still warns of changes, and the
// protocol's own wording survives a cancelled save.
TEST_P(FormEntryCommandsTest, PrintMessagesWithoutAProgramForDocx)
{
    const auto &ids = _stores.year().ids();
    writeFile(_storage.filePath(QStringLiteral("2025/forms/Ф11.txt")), "1,2,2,(1000),3,1,4,3\n");
    writeFile(_storage.filePath(QStringLiteral("2025/forms/Ф11.docx")), templateBytes());
    select(ids.orgNorthHospital, QStringLiteral("f%1").arg(ids.formF11));
    run(_screen->formsMenu(), QStringLiteral("form_entry_print_official"));
    // The first printout has to be made and opened while the opener still works; the second run
    // then reopens the stored document with an opener that fails.
    ASSERT_EQ(_opened.size(), 1);

    _openerWorks = false;
    _stores.year().setCellAt(ids.orgNorthHospital, ids.tableF11_1000, 1, 3, 11);
    run(_screen->formsMenu(), QStringLiteral("form_entry_print_official"));
    // Two messages meet in one notice here: the warning about changes comes first and the failure
    // to open the file is added, neither hiding the other.
    EXPECT_TRUE(notice().startsWith(QStringLiteral("Внимание! После печати формы в нее были внесены изменения!")))
        << notice().toStdString();
    EXPECT_TRUE(notice().contains(QStringLiteral("Не удалось открыть файл"))) << notice().toStdString();

    _asked.clear();
    // When the protocol cannot be opened, the screen offers to save it. _saveDocumentPath is
    // empty, so the save counts as cancelled, and the notice must still speak of the protocol.
    run(_screen->formsMenu(), QStringLiteral("form_entry_print_protocol"));
    EXPECT_EQ(_asked, QStringList{QStringLiteral("Сохранить протокол")});
    EXPECT_EQ(notice(), QStringLiteral("Не удалось открыть протокол программой по умолчанию для .docx"));

    _asked.clear();
    // The draft takes the same path, but the dialog title and the notice speak of a document
    // instead of a protocol.
    run(_screen->formsMenu(), QStringLiteral("form_entry_print_draft"));
    EXPECT_EQ(_asked, QStringList{QStringLiteral("Сохранить документ")});
    EXPECT_EQ(notice(), QStringLiteral("Не удалось открыть документ программой по умолчанию для .docx"));
}

TEST_P(FormEntryCommandsTest, ExcelOutputsOpenOrWriteWorkbooks)
{
    const auto &ids = _stores.year().ids();
    select(ids.orgNorthHospital, QStringLiteral("f%1").arg(ids.formF11));
    run(_screen->formsMenu(), QStringLiteral("form_entry_excel_current"));
    EXPECT_EQ(notice(), QStringLiteral("Передача данных в Excel завершена. Книга открыта."));
    // The workbook for the current organisation goes to the file opener, unlike the incoming
    // workbooks below, which are written to a chosen folder.
    ASSERT_EQ(_opened.size(), 1);

    // A selected organisation stands for every organisation of its territory.
    EXPECT_EQ(_screen->incomingUnitsForExcel().size(), 2);
    // The replaced folder dialog returns this path whether or not it exists, so the case creates
    // the folder itself.
    QDir().mkpath(_temp.filePath(QStringLiteral("books")));
    run(_screen->formsMenu(), QStringLiteral("form_entry_excel_incoming_form"));
    EXPECT_EQ(notice(), QStringLiteral("Передача данных в Excel завершена. Файлов: 2"));
    // One workbook is written for each organisation of the territory, which agrees with the two
    // units counted above and the number in the notice.
    EXPECT_EQ(QDir(_temp.filePath(QStringLiteral("books"))).entryList(QDir::Files).size(), 2);
}

TEST_P(FormEntryCommandsTest, TransferFilesGoOutAndComeBackIntoTheirOrganisations)
{
    const auto &ids = _stores.year().ids();
    select(ids.orgNorthHospital);
    // The path is given without an extension; the notice shows that the export adds .ovd itself.
    const QString out = _temp.filePath(QStringLiteral("out/crb"));
    _savePath = out;
    run(_screen->organisationMenu(), QStringLiteral("form_entry_export_hospital_one"));
    EXPECT_EQ(notice(), QStringLiteral("Данные по ЦРБ Северная за 2025 год выгружены в файл %1.ovd").arg(out));

    // The file renamed after another organisation loads into that one; an
    // unknown title and a wrong extension are listed as skipped.
    const QString asClinic = _temp.filePath(QStringLiteral("Поликлиника №1 - Годовой - 2025.ovd"));
    // The group import picks the organisation from the file name, from the part before " -
    // Годовой". The copy therefore lands in the clinic although its figures were exported from the
    // hospital.
    QFile::copy(out + QStringLiteral(".ovd"), asClinic);
    writeFile(_temp.filePath(QStringLiteral("Нет такого - Годовой - 2025.ovd")), "x");
    writeFile(_temp.filePath(QStringLiteral("Больница Южная.txt")), "x");
    _pickFiles = {asClinic, _temp.filePath(QStringLiteral("Нет такого - Годовой - 2025.ovd")),
                  _temp.filePath(QStringLiteral("Больница Южная.txt"))};
    run(_screen->organisationMenu(), QStringLiteral("form_entry_import_hospital_group"));
    // The number counts files that were loaded, not files that were picked: one of three.
    EXPECT_EQ(notice(), QStringLiteral("Подгрузка информации закончена (1)"));
    EXPECT_EQ(_skipped, (QStringList{QStringLiteral("Нет такого"), QStringLiteral("Больница Южная")}));
    // Equal maps show that the export and the import together keep each cell of the table, with no
    // loss on the way through the file.
    EXPECT_EQ(_stores.store().loadCellValues(ids.orgNorthClinic, ids.tableF11_1000, 2025),
              _stores.store().loadCellValues(ids.orgNorthHospital, ids.tableF11_1000, 2025));

    // The group export writes one file per organisation below the data folder.
    select(ids.territoryNorth);
    // No dialog answer is used for the place: the files go to a folder named after the territory,
    // below the storage and the year.
    run(_screen->organisationMenu(), QStringLiteral("form_entry_export_hospital_group"));
    const QString folder = _storage.filePath(QStringLiteral("2025/data/Северный район"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ЦРБ Северная - Годовой - 2025.ovd")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Поликлиника №1 - Годовой - 2025.ovd")));
}

TEST_P(FormEntryCommandsTest, FillPresenceAndClearing)
{
    const auto &ids = _stores.year().ids();
    select(ids.orgNorthHospital, QStringLiteral("t_%1_%2").arg(ids.formF11).arg(ids.tableF11_1000));
    run(_screen->organisationMenu(), QStringLiteral("form_entry_fill_presence_db"));
    ASSERT_TRUE(_report);
    // The report is handed to the dialog, where the menus are counted too; the fill percentages of
    // both tables of the form stand together on the second line.
    EXPECT_EQ(_rowsUnderDialog, (QList<QList<int>>{{1, 1}}));
    ASSERT_EQ(_report->lines.size(), 2);
    EXPECT_EQ(_report->lines[1].text, QStringLiteral("(1000) - 67%, (2000) - 50%"));
    EXPECT_TRUE(_report->subtitle.startsWith(QStringLiteral("Основная база — 2025 — ")));

    // With the question declined there is no job to wait for, so the command is triggered directly
    // and pending events are run. The question must have been asked once.
    _answer = false;
    EXPECT_TRUE(_screen->organisationMenu()->trigger(QStringLiteral("form_entry_clear_table")));
    QCoreApplication::processEvents();
    EXPECT_EQ(_asked, QStringList{QStringLiteral("Очистить таблицу?")});
    _answer = true;
    run(_screen->organisationMenu(), QStringLiteral("form_entry_clear_table"));
    EXPECT_EQ(notice(), QStringLiteral("Готово!"));
    EXPECT_TRUE(_stores.store().loadCellValues(ids.orgNorthHospital, ids.tableF11_1000, 2025).isEmpty());
    // The clear concerns the selected table alone; the form's second table must keep its figures.
    EXPECT_FALSE(_stores.store().loadCellValues(ids.orgNorthHospital, ids.tableF11_2000, 2025).isEmpty());
}

// GoogleTest joins instances with parameterised tests when the program runs, so the cases defined
// below this line are run for both stores as well.
INSTANTIATE_TEST_SUITE_P(Stores, FormEntryCommandsTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

// Every load of the screen leaves a whole-number table that its file brings
// a fraction to exactly as it was and names the cell; the file's other
// tables load; «загружена» is said only of what was written.
TEST_P(FormEntryCommandsTest, LoadsLeaveATableThatRefusesAFigureAsItWas)
{
    const auto &ids = _stores.year().ids();
    const qint64 clinic = ids.orgNorthClinic;
    // One line of the transfer file: 18.5 for cell 4_4 of table (1000), which takes whole numbers
    // only. The next line brings 2.5 for cell 3_3 of table (2000), which accepts fractions.
    const QString fraction = QStringLiteral("\"18.5\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n");
    const QString other = QStringLiteral("\"2.5\",\"2025\",\"Ф11\",\"(2000)\",\"3\",\"3\"\r\n");
    const QString file = QStringLiteral("Поликлиника №1 - Годовой - 2025.ovd");
    const QString formKey = QStringLiteral("f%1").arg(ids.formF11);
    const QString tableKey = QStringLiteral("t_%1_%2").arg(ids.formF11).arg(ids.tableF11_1000);
    const QString cells = QStringLiteral("дробные значения (1): ");
    const QString here = QStringLiteral("строка 1, графа 3: 18.5");
    // The message has two forms: this one follows when another table of the file was loaded, while
    // the next one says that nothing was changed at all.
    const QString partly = QStringLiteral("Не изменены таблицы целых чисел, для которых в файле ") + cells;
    const QString none = QStringLiteral("в таблицах целых чисел не может быть дробных значений, а в файле ") + cells;
    const CellValueMap oldOther{{QStringLiteral("3_3"), 1}};
    const CellValueMap newOther{{QStringLiteral("3_3"), 2.5}};
    // The formsMenu flag tells which of the two menus holds the command, lines is the content of
    // the file, and other is what table (2000) must hold afterwards.
    struct Case {
        const char *name;
        bool formsMenu;
        QString menu;
        QString key;
        QString lines;
        QString notice;
        CellValueMap other;
    };
    // The expected state follows the scope of the command. Form and organisation loads bring 2.5
    // into table (2000) even though (1000) is refused. A group load of table (1000) leaves (2000)
    // at 1 although the file has a line for it, and a file with nothing for (1000) is reported as
    // lacking its data.
    const QList<Case> cases = {
        {"form, beside another table", true, QStringLiteral("form_entry_load_form"), formKey, fraction + other,
         QStringLiteral("Форма Ф11 загружена из ") + file + QStringLiteral(". ") + partly + QStringLiteral("(1000), ")
             + here,
         newOther},
        {"form, only the fraction", true, QStringLiteral("form_entry_load_form"), formKey, fraction,
         QStringLiteral("Форма Ф11 не изменена: ") + none + QStringLiteral("(1000), ") + here, oldOther},
        {"organisation, beside another table", false, QStringLiteral("form_entry_import_hospital_one"), {},
         fraction + other,
         QStringLiteral("Данные по Поликлиника №1 загружены из файла. ") + partly + QStringLiteral("Ф11 (1000), ") + here,
         newOther},
        {"organisation, only the fraction", false, QStringLiteral("form_entry_import_hospital_one"), {}, fraction,
         QStringLiteral("Данные по Поликлиника №1 не изменены: ") + none + QStringLiteral("Ф11 (1000), ") + here,
         oldOther},
        {"table of a group", true, QStringLiteral("form_entry_group_load_table"), tableKey, fraction + other,
         QStringLiteral("Подгрузка информации закончена. Поликлиника №1: таблица не изменена — в таблице только целые "
                        "числа, а в файле ")
             + cells + here,
         oldOther},
        {"table of a group, no line of it", true, QStringLiteral("form_entry_group_load_table"), tableKey, other,
         QStringLiteral("Подгрузка информации закончена. Поликлиника №1: таблица не изменена — в файле нет её данных "
                        "за 2025 год"),
         oldOther},
        {"organisations of a group", false, QStringLiteral("form_entry_import_hospital_group"), {}, fraction + other,
         QStringLiteral("Подгрузка информации закончена (1). Поликлиника №1: ") + partly + QStringLiteral("Ф11 (1000), ")
             + here,
         newOther},
        {"organisations of a group, only the fraction", false, QStringLiteral("form_entry_import_hospital_group"), {},
         fraction,
         QStringLiteral("Подгрузка информации закончена. Поликлиника №1: данные не изменены — ") + none
             + QStringLiteral("Ф11 (1000), ") + here,
         oldOther},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same figures, 38 in table (1000) and 1 in table (2000).
        // Without this reset the 2.5 loaded by one case would remain for the next, which expects
        // the old 1.
        _stores.store().clearCellValuesForHospital(clinic, 2025);
        _stores.store().putCellValuesBatch({{4, 4, 38}}, clinic, ids.tableF11_1000, 2025);
        _stores.store().putCellValuesBatch({{3, 3, 1}}, clinic, ids.tableF11_2000, 2025);
        // The file bears the clinic's title, because the group commands find the organisation by
        // the file name.
        const QString path = _temp.filePath(file);
        writeFile(path, c.lines.toUtf8());
        _pickFiles = {path};
        select(clinic, c.key);
        run(c.formsMenu ? _screen->formsMenu() : _screen->organisationMenu(), c.menu);
        EXPECT_EQ(notice(), c.notice);
        // Whatever the command, the whole-number table must still hold exactly 38 in its one cell:
        // neither replaced by 18.5 nor emptied before the refusal.
        EXPECT_EQ(_stores.store().loadCellValues(clinic, ids.tableF11_1000, 2025),
                  (CellValueMap{{QStringLiteral("4_4"), 38}}));
        EXPECT_EQ(_stores.store().loadCellValues(clinic, ids.tableF11_2000, 2025), c.other);
    }
}

// A form's load says it reads the file, then that it writes it; an
// organisation's load opens on the writing.
TEST_P(FormEntryCommandsTest, FileLoadsShowTheirStepsInOrder)
{
    const auto &ids = _stores.year().ids();
    // These are the two states the dialog passes through; each is compared as a whole, text and
    // numbers together.
    const FormEntryControlsCheckProgress reading{QStringLiteral("Чтение файла…"), 0, 0};
    const FormEntryControlsCheckProgress writing{QStringLiteral("Запись в базу…"), 0, 1};
    struct Case {
        const char *name;
        bool formsMenu;
        QString menu;
        QString key;
        // The steps in the order they are shown. The form load has two and the organisation load
        // one, so for the latter the first and the last step are the same.
        QList<FormEntryControlsCheckProgress> steps;
        QString notice;
    };
    const QList<Case> cases = {
        {"form", true, QStringLiteral("form_entry_load_form"), QStringLiteral("f%1").arg(ids.formF11),
         {reading, writing}, QStringLiteral("Форма Ф11 загружена из form.ovd")},
        {"organisation", false, QStringLiteral("form_entry_import_hospital_one"), {}, {writing},
         QStringLiteral("Данные по Поликлиника №1 загружены из файла")},
    };
    const QString path = _temp.filePath(QStringLiteral("form.ovd"));
    writeFile(path, "\"7\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n");
    // Wraps the real store in the one that waits. The builder in SetUp reads _transfer at each
    // build, so a store put in now still reaches the screen.
    _transfer = std::make_shared<HeldFormImport>(_transfer, _inStore);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both gates are shut again for each case, since the previous round left them open.
        _beforeJob.close();
        _inStore.close();
        // Removes the 7 that an earlier round loaded, so that finding it at the end proves this
        // round's import.
        _stores.store().clearCellValuesForHospital(ids.orgNorthClinic, 2025);
        _pickFiles = {path};
        // The selection has to be finished before the worker is blocked: its loads go through the
        // same executor, and waitIdle() would time out behind the held job.
        select(ids.orgNorthClinic, c.key);
        // The worker is kept busy until the dialog has been seen as it opens.
        (void)_executor->submit([this] { _beforeJob.wait(); });
        QSignalSpy finished(_screen, &FormDataEntryScreen::jobFinished);
        // The load is queued behind the held job, so the dialog opens and stays on its first step
        // for as long as the test needs.
        ASSERT_TRUE((c.formsMenu ? _screen->formsMenu() : _screen->organisationMenu())->trigger(c.menu));
        // Remains null if the dialog never appears. The failure is then recorded without stopping,
        // and the gates are still opened so that the job can end.
        FormEntryControlsProgressDialog *dialog = nullptr;
        EXPECT_TRUE(
            waitUntil([&] { return (dialog = _screen->findChild<FormEntryControlsProgressDialog *>()) != nullptr; }));
        if (dialog) {
            EXPECT_EQ(dialog->progress(), c.steps.front());
        }
        // The worker goes on to the load and stops again inside HeldFormImport, before anything is
        // written. That keeps the writing step on the screen long enough to be seen.
        _beforeJob.release();
        if (dialog) {
            EXPECT_TRUE(waitUntil([&] { return dialog->progress() == c.steps.back(); }));
        }
        // Lets the import write and the job end. The dialog pointer is not used after this, as the
        // dialog may be gone once the job has finished.
        _inStore.release();
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_EQ(notice(), c.notice);
        EXPECT_EQ(_stores.store().loadCellValues(ids.orgNorthClinic, ids.tableF11_1000, 2025),
                  (CellValueMap{{QStringLiteral("4_4"), 7}}));
    }
}
