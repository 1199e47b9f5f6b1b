// A transfer file loaded into one table replaces the whole table: values
// already there are only dropped after the user agreed.
#include "core/async/serial_executor.h"
#include "features/form_data_entry/presentation/form_table_data_operation_dialogs.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "features/user_settings/data/user_settings_repository.h"
#include "fill_screen_test_context.h"
#include "form_data_entry_test_stores.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Loads a default-built config whatever user id is asked and drops every save, so the screen works
// without stored settings and the tests leave none behind.
class NoSettings : public UserSettingsRepository {
public:
    UserUiConfig load(std::optional<qint64>) override { return {}; }
    void save(const UserUiConfig &, std::optional<qint64>) override {}
};

// Runs the real fill screen over a local store, with the question and both file pickers replaced
// by callbacks that record their use. A test opens a hospital's table, triggers the menu action
// and compares the store with what it held before.
class FillTransferQuestionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = fillScreenTestContext(stores, executor);
        auto settings = std::make_shared<RepositoryBuilder<UserSettingsRepository>>();
        settings->build = [] { return std::make_shared<NoSettings>(); };
        context->provide<RepositoryBuilder<UserSettingsRepository>>(settings);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One line only: a load that really replaces the table leaves exactly one stored value,
        // which is the count both tests end on.
        f.write("\"7\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n");
    }
    void TearDown() override
    {
        // The screen goes first, then the executor finishes what was queued while the stores and
        // the context still exist.
        screen.reset();
        executor->drain();
    }

    void open(qint64 hospitalId)
    {
        FormTableFillScreenParams params;
        params.hospitalId = hospitalId;
        params.tableId = stores.year().ids().tableF11_1000;
        screen = std::make_unique<FormTableFillWorksheetScreen>(context, params);
        screen->resize(1000, 600);
        // The spy is connected before the screen is shown, so a signal sent early is not missed.
        QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
        screen->show();
        ASSERT_TRUE(loaded.wait(10000));
        // The callback reads the answer when it is asked, not when it is set, so a test can change
        // its mind between two triggers on the same screen.
        screen->setConfirm([this](QWidget *, const FormTableQuestion &q) {
            questions.append(q);
            return answer;
        });
        screen->setFilePickers(
            [this](QWidget *, const QString &, const QString &, const QString &) -> std::optional<QString> {
                ++picks;
                return file;
            },
            [](const QString &, const QString &) { return std::optional<QString>(); });
    }

    CellValueMap stored(qint64 hospitalId)
    {
        return stores.store().loadCellValues(hospitalId, stores.year().ids().tableF11_1000, 2025);
    }

    // Declared first and so destroyed last: the executor, the context and the screen below are
    // gone before the stores.
    FormDataEntryTestStores stores{StoreKind::local};
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::shared_ptr<AppContext> context;
    std::unique_ptr<FormTableFillWorksheetScreen> screen;
    QTemporaryDir dir;
    // Built from the directory above, so the two members must keep this order.
    QString file = dir.filePath(QStringLiteral("north.ovd"));
    QList<FormTableQuestion> questions;
    bool answer = false;
    int picks = 0;
};

} // namespace

TEST_F(FillTransferQuestionTest, AFilledTableIsReplacedOnlyAfterYes)
{
    const qint64 north = stores.year().ids().orgNorthHospital;
    const CellValueMap before = stored(north);
    // With a single value stored beforehand, the final count of one could not tell a replaced
    // table from an untouched one.
    ASSERT_GT(before.size(), 1);
    open(north);

    answer = false;
    ASSERT_TRUE(screen->menuRow()->trigger(QStringLiteral("table_load_transfer")));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], FormTableQuestion::importFromTransferFile());
    EXPECT_TRUE(questions[0].destructive);
    // The question comes before the file picker, so a refusal never gets as far as choosing a
    // file.
    EXPECT_EQ(picks, 0);
    // Lets any queued write reach the store first; otherwise the comparison could pass merely
    // because it ran too early.
    executor->drain();
    EXPECT_EQ(stored(north), before);

    answer = true;
    QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
    ASSERT_TRUE(screen->menuRow()->trigger(QStringLiteral("table_load_transfer")));
    ASSERT_TRUE(loaded.wait(10000));
    // The list still holds the refused question, so the second trigger adds one to make two, while
    // the picker has run just once.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(stored(north).size(), 1);
}

TEST_F(FillTransferQuestionTest, AnEmptyTableLoadsWithoutAQuestion)
{
    const qint64 clinic = stores.year().ids().orgNorthClinic;
    ASSERT_TRUE(stored(clinic).isEmpty());
    open(clinic);
    QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
    ASSERT_TRUE(screen->menuRow()->trigger(QStringLiteral("table_load_transfer")));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(stored(clinic).size(), 1);
}
