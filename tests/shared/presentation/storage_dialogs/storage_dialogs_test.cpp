/*
 * Checks the dialogs that choose a database storage and repair an unavailable one, along with the
 * rule that accepts or refuses a title and path. Some tests build a dialog and call its methods
 * directly. Others go through the blocking show functions, and for those a timer must be armed
 * beforehand to press a button from inside the dialog's own event loop. Folder pickers are passed
 * in as functions, so no system dialog opens. The repair tests share a list of four storages, two
 * of which have a real directory on disk.
 */
#include "shared/presentation/storage_dialogs/database_storage_dialog.h"
#include "shared/presentation/storage_dialogs/unavailable_storage_repair_dialog.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// Relative storage paths are resolved against this root, so "database" becomes
// /opt/orvanta/database.
const QString kRoot = QStringLiteral("/opt/orvanta");

// The literals hold Cyrillic text, so they are decoded as UTF-8.
DatabaseStorageEntry entry(const char *title, const char *path)
{
    return {QString::fromUtf8(title), QString::fromUtf8(path)};
}

// Runs `act` on the modal dialog once it is open (dialogs run their own
// event loop inside exec()).
void whenModalOpens(std::function<void(QWidget *)> act)
{
    // Allocated on the heap because it must outlive this function, which returns before the dialog
    // opens. For the same reason act is captured by value. Call this before the blocking show
    // function; afterwards it would be too late.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before act runs, since act may itself process events and must not be entered
            // twice. The timer is released with deleteLater() because this code runs inside its
            // own signal, and deleting it at once would destroy the lambda being executed.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// A failed ASSERT leaves this helper and not the calling test, and it needs a function returning
// void.
void click(QWidget *dialog, const char *objectName)
{
    auto *button = dialog->findChild<QPushButton *>(QString::fromLatin1(objectName));
    ASSERT_NE(button, nullptr) << objectName;
    button->click();
}

} // namespace

// Checks run in a fixed order, blank title, then blank path, then the clash with existing
// storages, and the first failure gives the message. Titles are compared after trimming but with
// letter case, so "  Архив " clashes and "архив" does not. Paths are normalised first:
// /data/main/, \data\archive and /data/./x/../main each meet an existing root.
TEST(CheckDatabaseStorageChoice, FirstFailingCheckWins)
{
    const QList<DatabaseStorageEntry> existing = {
        entry("Основная база", "/data/main"),
        entry("Архив", "/data/archive"),
    };
    const struct {
        const char *title;
        const char *path;
        QList<DatabaseStorageEntry> existing;
        // Empty when the choice is accepted.
        std::optional<QString> error;
    } cases[] = {
        {"   ", "/data/new", existing, QStringLiteral("Введите заголовок")},
        {"Новая", "  ", existing, QStringLiteral("Выберите путь к базе данных (новой или существующей)")},
        {"Новая", "/data/main/", existing, QStringLiteral("База данных с таким путём уже в списке")},
        {"Новая", "\\data\\archive", existing, QStringLiteral("База данных с таким путём уже в списке")},
        {"Новая", "/data/./x/../main", existing, QStringLiteral("База данных с таким путём уже в списке")},
        // Storage roots are told apart by letter case on Linux.
        {"Новая", "/DATA/MAIN", existing, std::nullopt},
        {"  Архив ", "/data/new", existing, QStringLiteral("Такой заголовок уже используется")},
        {"архив", "/data/new", existing, std::nullopt},
        // The first storage has the title, the second the root: the title message.
        {"Основная база", "/data/archive", existing, QStringLiteral("Такой заголовок уже используется")},
        {"Новая", "/data/new", existing, std::nullopt},
        {"Новая", "/data/new", {}, std::nullopt},
    };
    // All the rows share one check, so the title and path are printed to tell which of them
    // failed.
    for (const auto &c : cases) {
        EXPECT_EQ(checkDatabaseStorageChoice(QString::fromUtf8(c.title), QString::fromUtf8(c.path), c.existing, kRoot),
                  c.error)
            << c.title << " | " << c.path;
    }
}

TEST(DatabaseStorageDialog, ShowsErrorUntilTitleChangesAndReturnsChoice)
{
    DatabaseStorageDialog dialog(kRoot, QStringLiteral("database"), {}, {});
    // The dialog already shows the resolved absolute path, before anything is accepted.
    EXPECT_EQ(dialog.chosenPath(), QStringLiteral("/opt/orvanta/database"));
    auto *title = dialog.findChild<QLineEdit *>(QStringLiteral("titleEdit"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Основная база"));

    title->setText(QStringLiteral("   "));
    // accept() validates first. On failure it records the message and leaves the choice empty
    // instead of closing with a half-filled entry.
    dialog.accept();
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Введите заголовок"));
    EXPECT_FALSE(dialog.choice().has_value());

    // Editing the title clears the old message without another accept(). The spaces around the
    // letter are there to show that the returned title is trimmed.
    title->setText(QStringLiteral(" Б "));
    EXPECT_TRUE(dialog.errorText().isEmpty());

    // The legacy import is offered as the storage's first content.
    auto *legacy = dialog.findChild<QRadioButton *>(QStringLiteral("legacyImportOption"));
    EXPECT_TRUE(legacy->isEnabled());
    // Clicked rather than set, so the option goes through the same path as a user's press.
    legacy->click();
    dialog.accept();
    ASSERT_TRUE(dialog.choice().has_value());
    EXPECT_EQ(dialog.choice()->entry.title, QStringLiteral("Б"));
    EXPECT_EQ(dialog.choice()->entry.path, QStringLiteral("/opt/orvanta/database"));
    EXPECT_TRUE(dialog.choice()->importLegacyYear);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(DatabaseStorageDialog, FolderPickerStartsInExistingRootAndSetsPath)
{
    QTemporaryDir appRoot;
    QStringList starts;
    // The picker captures this by reference, so changing it between calls changes what the same
    // picker returns.
    QString answer;
    StorageFolderPicker picker = [&](QWidget *, const QString &caption, const QString &start) {
        EXPECT_EQ(caption, QStringLiteral("Каталог хранилища базы данных"));
        starts.append(start);
        return answer;
    };
    // The initial root does not exist yet: the picker opens in the application root.
    DatabaseStorageDialog dialog(appRoot.path(), QStringLiteral("database"), {}, picker);
    // A null string stands for a picker closed without choosing a folder; the path must stay as it
    // was.
    answer = QString();
    dialog.chooseFolder();
    EXPECT_EQ(dialog.chosenPath(), appRoot.path() + QStringLiteral("/database")) << "a closed picker changes nothing";

    // With the directory now on disk, the next picker starts in it and no longer in the
    // application root.
    ASSERT_TRUE(QDir(appRoot.path()).mkdir(QStringLiteral("database")));
    answer = QStringLiteral("other\\place");
    dialog.chooseFolder();
    // A relative answer is joined to the application root, not to the path currently shown, and
    // its backslash becomes a slash.
    EXPECT_EQ(dialog.chosenPath(), appRoot.path() + QStringLiteral("/other/place"));
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0], appRoot.path());
    EXPECT_EQ(starts[1], appRoot.path() + QStringLiteral("/database"));
}

TEST(DatabaseStorageDialog, CancelGivesNone)
{
    // Armed first, because the call on the next line blocks until the dialog closes.
    whenModalOpens([](QWidget *dialog) { click(dialog, "cancelButton"); });
    EXPECT_FALSE(showDatabaseStorageDialog(nullptr, kRoot, QStringLiteral("/data"), false).has_value());

    // Accepting an untouched form returns the default title, the path as given, since it is
    // absolute, and no legacy import.
    whenModalOpens([](QWidget *dialog) { click(dialog, "okButton"); });
    const auto accepted = showDatabaseStorageDialog(nullptr, kRoot, QStringLiteral("/data"), false);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->entry, entry("Основная база", "/data"));
    EXPECT_FALSE(accepted->importLegacyYear);
}

// Missing and existing storages alternate, so a wrong filter or a shifted index shows up in the
// results. The settings name an active storage whose directory is missing, which is the state the
// repair dialog is for.
class RepairDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so the tests may rely on
        // these directories.
        ASSERT_TRUE(_dir.isValid());
        _root = _dir.path();
        ASSERT_TRUE(QDir(_root).mkpath(QStringLiteral("second")));
        ASSERT_TRUE(QDir(_root).mkpath(QStringLiteral("fourth")));
        _settings = AppRuntimeConfig::defaults();
        _settings.databases = {
            {QStringLiteral("Первая"), _root + QStringLiteral("/first")},   // missing, active
            {QStringLiteral("Вторая"), _root + QStringLiteral("/second")},  // exists
            {QStringLiteral("Третья"), _root + QStringLiteral("/third")},   // missing
            {QStringLiteral("Четвёртая"), _root + QStringLiteral("/fourth")}, // exists
        };
        _settings.activeDatabasePath = _root + QStringLiteral("/first");
    }

    QTemporaryDir _dir;
    QString _root;
    AppRuntimeConfig _settings;
};

TEST_F(RepairDialogTest, ListsOtherExistingStoragesAndPicksOne)
{
    // The active storage and the missing third one are left out, and the order of the settings is
    // kept: indexes 1 and 3.
    EXPECT_EQ(availableAlternativeStorages(_root, _settings),
              (QList<DatabaseStorageEntry>{_settings.databases[1], _settings.databases[3]}));

    QStringList shown;
    whenModalOpens([&](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Хранилище недоступно"));
        const QString message = dialog->findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Каталог «Первая» не найден:\n") + _root + QStringLiteral("/first\n")))
            << message.toStdString();
        EXPECT_NE(dialog->findChild<QLabel *>(QStringLiteral("availableLabel")), nullptr);
        const auto buttons = dialog->findChildren<QPushButton *>(QStringLiteral("storageButton"));
        for (QPushButton *b : buttons)
            shown.append(b->text());
        // Returns from the lambda alone when it fails, and so guards the index on the next line.
        ASSERT_EQ(buttons.size(), 2);
        buttons[1]->click();
    });
    const auto result = showUnavailableStorageRepairDialog(nullptr, _root, _settings);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Вторая"), QStringLiteral("Четвёртая")}));
    ASSERT_TRUE(result.has_value());
    // Picking another storage changes which one is active and leaves the list untouched. The
    // second button stands for the fourth storage, as the missing ones have no button.
    EXPECT_EQ(result->databases, _settings.databases);
    EXPECT_EQ(result->activeDatabasePath, _root + QStringLiteral("/fourth"));
}

// Long titles are cut at the end only, for the width the button really has
// once the theme's style sheet (font, padding) applies.
TEST_F(RepairDialogTest, LongStorageTitlesAreCutAtTheEndForTheStyledButton)
{
    const QString longTitle = QStringLiteral("Хранилище областного медицинского информационно-аналитического центра, "
                                             "отдел статистики, архив за несколько лет");
    // Index 1 is the first available storage, so its title lands on the first button.
    _settings.databases[1].title = longTitle;
    // Set before the dialog opens, because the text is cut to the width left by this font and
    // padding. The sheet applies to the whole application and is cleared after the dialog for
    // later tests.
    qApp->setStyleSheet(QStringLiteral("QPushButton { font-size: 14px; padding: 0 12px; }"));
    QString shown;
    bool fits = false;
    whenModalOpens([&](QWidget *dialog) {
        const auto buttons = dialog->findChildren<QPushButton *>(QStringLiteral("storageButton"));
        ASSERT_FALSE(buttons.isEmpty());
        QPushButton *button = buttons[0];
        shown = button->text();
        // Measured while the dialog is open, since the button is gone afterwards. The style
        // returns the rectangle inside the padding, and that is the room the text has.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        fits = button->fontMetrics().horizontalAdvance(shown) <= contents.width();
        click(dialog, "exitButton");
    });
    showUnavailableStorageRepairDialog(nullptr, _root, _settings);
    qApp->setStyleSheet(QString());
    // The last character must be the ellipsis. Without it the rest has to be a prefix of the full
    // title, which rules out a cut in the middle, and more than 20 characters must remain, which
    // rules out cutting far too much.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    const QString kept = shown.left(shown.size() - 1);
    EXPECT_TRUE(longTitle.startsWith(kept)) << shown.toStdString();
    EXPECT_GT(kept.size(), 20);
    EXPECT_TRUE(fits);
}

TEST_F(RepairDialogTest, NoListWithoutOtherExistingStorage)
{
    // Both remaining storages are missing, so there is nothing to offer in place of the active
    // one.
    _settings.databases = {_settings.databases[0], _settings.databases[2]};
    // Starts as true so that the check below fails if the lambda never runs.
    bool listed = true;
    whenModalOpens([&](QWidget *dialog) {
        listed = dialog->findChild<QLabel *>(QStringLiteral("availableLabel")) != nullptr;
        click(dialog, "exitButton");
    });
    EXPECT_FALSE(showUnavailableStorageRepairDialog(nullptr, _root, _settings).has_value());
    EXPECT_FALSE(listed);
}

TEST_F(RepairDialogTest, PointingToFolderKeepsTitleAndPlace)
{
    // The active storage is the third one this time.
    _settings.activeDatabasePath = _root + QStringLiteral("/third");
    QString pickerStart;
    // Returns a path with a trailing slash to show that it is normalised before being stored.
    StorageFolderPicker picker = [&](QWidget *, const QString &, const QString &start) {
        pickerStart = start;
        return _root + QStringLiteral("/moved/");
    };
    whenModalOpens([](QWidget *dialog) { click(dialog, "pointButton"); });
    const auto result = showUnavailableStorageRepairDialog(nullptr, _root, _settings, picker);
    ASSERT_TRUE(result.has_value());
    // The directory of the active storage does not exist, so the picker starts in the application
    // root.
    EXPECT_EQ(pickerStart, _root);
    ASSERT_EQ(result->databases.size(), 4);
    // The entry is replaced at its own index with its title kept, and the active path follows to
    // the new folder. The neighbouring entries are not touched.
    EXPECT_EQ(result->databases[2].title, QStringLiteral("Третья"));
    EXPECT_EQ(result->databases[2].path, _root + QStringLiteral("/moved"));
    EXPECT_EQ(result->databases[0], _settings.databases[0]);
    EXPECT_EQ(result->activeDatabasePath, _root + QStringLiteral("/moved"));

    // A picker closed without a folder gives none.
    whenModalOpens([](QWidget *dialog) { click(dialog, "pointButton"); });
    // Closing the picker ends the repair dialog too: the call returns with no settings and without
    // a second button press.
    EXPECT_FALSE(showUnavailableStorageRepairDialog(nullptr, _root, _settings,
                                                    [](QWidget *, const QString &, const QString &) { return QString(); })
                     .has_value());
}

TEST(DatabaseStorageDialog, HelpButtonOpensHelp)
{
    DatabaseStorageDialog dialog(kRoot, QStringLiteral("/data"), {}, {});
    auto *help = dialog.findChild<QToolButton *>(QStringLiteral("helpButton"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), QStringLiteral("Справка"));
    QString title;
    QString text;
    // The storage dialog is never shown here, so the help window is the one modal widget the timer
    // can find. Its texts are copied out because the window is closed by the time they are
    // compared.
    whenModalOpens([&](QWidget *helpDialog) {
        title = helpDialog->windowTitle();
        text = helpDialog->findChild<QLabel *>(QStringLiteral("helpText"))->text();
        click(helpDialog, "closeButton");
    });
    help->click();
    EXPECT_EQ(title, QStringLiteral("О хранилище баз данных"));
    EXPECT_TRUE(text.contains(QStringLiteral("orvanta.config.json"))) << text.toStdString();
    // Reading the help does not count as answering the dialog.
    EXPECT_FALSE(dialog.choice().has_value());
}
