/*
 * Drives a TableAxisMutationReviewScreen with simulated clicks and keys and checks that screen,
 * view model, journal and database agree. The fixture plans a draft that removes a column; open()
 * builds a new view model and screen over it, and the tests recalculate formulas, pick a control's
 * entry and change it in the detail pane. Saves run on an executor, so the tests wait for the
 * journal on disk, or drain the executor through leave(), before they open the review again. A
 * failed assertion ends only the helper it stands in, hence the ASSERT_NO_FATAL_FAILURE around
 * helper calls.
 */
#include "core/async/serial_executor.h"
#include "features/table_structure/data/local_table_structure_repository.h"
#include "features/table_structure/presentation/table_axis_mutation_review_screen.h"
#include "features/table_structure/presentation/table_axis_mutation_view_model.h"
#include "shared/app/app_context.h"
#include "shared/domain/axis_mutation_journal_codec.h"
#include "support/fixture_year.h"
#include "support/signal_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Kind = TableAxisMutationState::Kind;

// One table with two controls; the draft deletes column 3, which leaves the
// control on it with an orphaned reference (the way in: «Удалить
// графу», then «Пересчитать формулы»).
class ReviewScreenTest : public ::testing::Test {
protected:
    // The plan is stored in the journal and only its id is kept, so each open() starts from what
    // is on disk. The first control uses column 2 on both sides and is untouched by the removal of
    // column 3; the second reads СТР[2]ГР[3], whose column goes, so its reference has nothing left
    // to point at.
    void SetUp() override
    {
        fixture.emplace(FixtureYear::createEmpty(QDir(root.path()).filePath(QStringLiteral("db/2025"))));
        const qint64 form = fixture->addForm(QStringLiteral("Ф30"), QStringLiteral("С"), 1);
        fixture->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 4, 5);
        keptControl = fixture->addControl(QStringLiteral("Ф30"), QStringLiteral("(1000)"), QStringLiteral("СТР[3]ГР[2]"),
                                          QStringLiteral("="), QStringLiteral("СТР[1]ГР[2]"));
        orphanControl = fixture->addControl(QStringLiteral("Ф30"), QStringLiteral("(1000)"),
                                            QStringLiteral("СТР[2]ГР[3]"), QStringLiteral(">="), QStringLiteral("0"));
        TableAxisMutationPlanRequest r;
        r.formName = QStringLiteral("Ф30");
        r.tableName = QStringLiteral("(1000)");
        r.axis = FormulaAxisKind::col;
        r.operation = FormulaAxisMutationOp::remove;
        r.schemaPivot = 3;
        batchId = store()->plan(r).meta.id;
    }

    // A new repository for each call, over the same databases and the same journal folder. A read
    // through it therefore shows what was saved, not what a view model holds in memory.
    std::shared_ptr<TableStructureRepository> store()
    {
        return std::make_shared<LocalTableStructureRepository>(fixture->databases(), root.path());
    }

    // The review as the journal list opens it: a fresh holder, the screen
    // over it, the batch loaded.
    void open()
    {
        screen.reset();
        viewModel = std::make_shared<TableAxisMutationViewModel>([this] { return store(); }, executor);
        screen = std::make_unique<TableAxisMutationReviewScreen>(std::make_shared<AppContext>(), viewModel);
        screen->resize(1100, 800);
        screen->show();
        viewModel->loadBatch(batchId);
        // Loading finishes through the event loop, so the wait is needed before a test touches the
        // list; a load that ends in error fails here.
        ASSERT_TRUE(waitFor([&] { return viewModel->state().kind == Kind::ready; }));
    }

    // Leaves the review the way the user does; its pending saves still run.
    void leave()
    {
        screen.reset();
        viewModel.reset();
        // With screen and view model gone, draining finishes the saves they had queued; without it
        // the next open() could read the journal before the last mark was written.
        executor.drain();
    }

    // Looks through the whole screen, detail pane included, and skips hidden buttons. Returns null
    // when no visible button has exactly this text, so callers check before use.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : screen->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }

    // Clicks the toolbar button and answers its question with the button
    // of that label, from inside the box's own loop.
    void clickAndAnswer(const QString &text, const QString &answer)
    {
        QPushButton *b = button(text);
        ASSERT_TRUE(b && b->isEnabled()) << text.toStdString();
        bool answered = false;
        // The click below does not return until the message box closes, so the answer has to come
        // from a timer that fires inside the box's nested loop. It polls because the box does not
        // exist yet when the timer starts.
        auto *poll = new QTimer(screen.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, &answered] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton *choice : box->buttons())
                if (choice->text() == answer) {
                    answered = true;
                    // Scheduled before the click because the click ends the box's loop;
                    // deleteLater, as the timer is still inside its own handler.
                    poll->deleteLater();
                    choice->click();
                    return;
                }
        });
        poll->start(10);
        b->click();
        EXPECT_TRUE(answered) << text.toStdString();
        // Ready and error both end this wait, so a test that needs success checks the kind itself.
        ASSERT_TRUE(waitFor([&] { return viewModel->state().kind != Kind::loading; }));
    }

    // A click on the box itself (its indicator), as the user ticks it.
    static void tick(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

    // Typed key by key, as the keyboard sends it (Cyrillic included).
    static void typeText(QWidget *target, const QString &text)
    {
        // The character travels as the event's text with an unknown key code, since that text is
        // what the editor inserts. sendEvent delivers at once, so the editor has handled the last
        // character when this returns.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &release);
        }
    }

    QListWidget *list() const { return screen->findChild<QListWidget *>(); }
    QWidget *detail() const { return screen->findChild<QWidget *>(QStringLiteral("reviewDetail")); }

    // Selects the control's entry by a click on it, as the user does.
    void selectControl(qint64 id)
    {
        const QString title = QStringLiteral("Контроль #%1").arg(id);
        QListWidget *l = list();
        ASSERT_TRUE(l);
        for (int row = 0; row < l->count(); ++row)
            if (l->item(row)->text().startsWith(title)) {
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
                ASSERT_EQ(viewModel->state().selectedEntityKey, QStringLiteral("control:%1").arg(id));
                return;
            }
        FAIL() << "no entry " << title.toStdString();
    }

    QString entryText(qint64 id) const
    {
        const QString title = QStringLiteral("Контроль #%1").arg(id);
        for (int row = 0; row < list()->count(); ++row)
            if (list()->item(row)->text().startsWith(title))
                return list()->item(row)->text();
        return {};
    }

    QCheckBox *removeBox() const
    {
        for (QCheckBox *b : detail()->findChildren<QCheckBox *>())
            if (b->text() == QStringLiteral("Удалить контроль"))
                return b;
        return nullptr;
    }

    QStringList detailTexts() const
    {
        QStringList out;
        for (QLabel *l : detail()->findChildren<QLabel *>())
            if (l->isVisibleTo(detail()))
                out.append(l->text());
        return out;
    }

    // The deletion marks of the control's items as the journal holds them.
    QList<bool> journalMarks(qint64 id)
    {
        // A control can have several items, one per changed field, and each carries its own mark,
        // so the result is a list: a saved tick shows no false in it, a saved untick no true.
        QList<bool> marks;
        const auto batch = store()->loadBatch(batchId);
        for (const auto &c : batch->changes)
            if (c.kind == AxisMutationChangeKind::control
                && axis_mutation_codec::refNumber(*c.ref, "controlId") == id)
                marks.append(c.deleteControl);
        return marks;
    }

    bool controlExists(qint64 id)
    {
        return !fixture->main()
                    .rawQuery(QStringLiteral("SELECT id FROM controls WHERE id = ?"), {id})
                    .isEmpty();
    }

    // Destruction runs from the bottom up: the screen goes before its view model, that before the
    // executor its saves run on, and the fixture before the temporary folder that holds its files.
    QTemporaryDir root;
    std::optional<FixtureYear> fixture;
    SerialExecutor executor;
    std::shared_ptr<TableAxisMutationViewModel> viewModel;
    std::unique_ptr<TableAxisMutationReviewScreen> screen;
    qint64 keptControl = 0;
    qint64 orphanControl = 0;
    QString batchId;
};

// The check box lives on through its own tick, the mark reaches the journal
// and comes back on the next opening, also beside the temporary files an
// interrupted save leaves, and the apply then drops the control.
TEST_F(ReviewScreenTest, DeleteControlTickSurvivesItsSignalIsSavedReopenedAndApplied)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(clickAndAnswer(QStringLiteral("Пересчитать формулы"), QStringLiteral("Пересчитать")));
    ASSERT_EQ(viewModel->state().kind, Kind::ready);
    ASSERT_GT(viewModel->state().batch.meta.blockingCount, 0);
    ASSERT_NO_FATAL_FAILURE(selectControl(orphanControl));

    // QPointer turns null when its object is deleted, so it shows whether handling the tick
    // rebuilt the pane under the box that sent the signal.
    QPointer<QCheckBox> box = removeBox();
    ASSERT_TRUE(box);
    ASSERT_FALSE(box->isChecked());
    tick(box);
    ASSERT_TRUE(box) << "the tick deleted its own check box";
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(viewModel->state().message, QStringLiteral("Контроль будет удалён при Apply"));
    EXPECT_TRUE(entryText(orphanControl).endsWith(QStringLiteral(" · удалить"))) << entryText(orphanControl).toStdString();
    for (QPlainTextEdit *editor : detail()->findChildren<QPlainTextEdit *>())
        EXPECT_TRUE(editor->isReadOnly()) << "a control marked for deletion takes no edits";
    QPushButton *redecode = button(QStringLiteral("Пересчитать расшифровку"));
    ASSERT_TRUE(redecode);
    EXPECT_FALSE(redecode->isEnabled());
    EXPECT_TRUE(box->isEnabled()) << "the mark can be taken back";
    flushDeletes(); // what the event loop deletes next must not be anything still used
    ASSERT_TRUE(box);
    // The tick changes the state at once, but the save runs on the executor; reopening before it
    // lands would read the old mark.
    ASSERT_TRUE(waitFor([&] { return !journalMarks(orphanControl).contains(false); }));
    leave();

    // A save cut off in the middle leaves its temporary files behind.
    const QDir batchDir(QDir(root.path()).filePath(QStringLiteral("axis_mutations/") + batchId));
    for (const char *name : {"batch.json.1718000000000000.tmp", "changes.json.1718000000001000.tmp"}) {
        QFile tmp(batchDir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
        // Text broken off in the middle of a string is not valid JSON, so a loader that took one
        // of these files for the real one could not give the ready state expected below.
        tmp.write("[\n  {\n    \"id\": \"");
    }

    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(viewModel->state().kind, Kind::ready) << viewModel->state().error.toStdString();
    ASSERT_NO_FATAL_FAILURE(selectControl(orphanControl));
    box = removeBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked()) << "the mark came back from the journal";
    tick(box);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(viewModel->state().message, QStringLiteral("Удаление контроля отменено"));
    ASSERT_TRUE(waitFor([&] { return !journalMarks(orphanControl).contains(true); }));
    leave();

    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(selectControl(orphanControl));
    box = removeBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked()) << "the untick came back from the journal";
    tick(box);
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->isChecked());

    // The orphan counts as a problem whether or not its control goes.
    ASSERT_TRUE(button(QStringLiteral("Применить")));
    // «Применить» is disabled while the orphan blocks, so the apply has to go through «С
    // предупреждениями» and its «Да».
    EXPECT_FALSE(button(QStringLiteral("Применить"))->isEnabled());
    ASSERT_NO_FATAL_FAILURE(clickAndAnswer(QStringLiteral("С предупреждениями"), QStringLiteral("Да")));
    ASSERT_EQ(viewModel->state().kind, Kind::ready);
    EXPECT_EQ(viewModel->state().message, QStringLiteral("Изменения применены"));
    EXPECT_EQ(viewModel->state().batch.meta.status, AxisMutationBatchStatus::applied);
    // Marking the control answers for its orphaned reference: the apply is accepted and removes
    // the row, while the control on column 2 stays.
    EXPECT_FALSE(controlExists(orphanControl));
    EXPECT_TRUE(controlExists(keptControl));
}

// The detail says what the list says: a hand edit turns the field's line
// into «edited» at once, and «Пересчитать расшифровку» into its new status.
TEST_F(ReviewScreenTest, DetailFollowsTheListAfterAHandEditAndARedecode)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(clickAndAnswer(QStringLiteral("Пересчитать формулы"), QStringLiteral("Пересчитать")));
    ASSERT_NO_FATAL_FAILURE(selectControl(orphanControl));
    const auto group = viewModel->state().selectedGroup();
    ASSERT_TRUE(group);
    // itemIndices point into visibleChanges(), the filtered list, not into batch.changes. The item
    // is copied because those positions can shift when a changed status moves an item in or out of
    // the filter; later it is found again by id.
    const AxisMutationChangeItem item = viewModel->state().visibleChanges()[group->itemIndices.first()];
    ASSERT_EQ(item.checkStatus, AxisMutationCheckStatus::orphan);
    const QString line = AxisMutationEntityGrouping::fieldLabel(axis_mutation_codec::refString(*item.ref, "field")) + QStringLiteral(" · ");
    EXPECT_TRUE(detailTexts().contains(line + QStringLiteral("orphan"))) << detailTexts().join(" | ").toStdString();

    auto *editor = detail()->findChild<QPlainTextEdit *>(QStringLiteral("after_") + item.id);
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->selectAll();
    // Column 2 survives the removal, so the new text points at an existing cell.
    typeText(editor, QStringLiteral("СТР[2]ГР[2]"));
    EXPECT_TRUE(entryText(orphanControl).contains(QStringLiteral(" · edited"))) << entryText(orphanControl).toStdString();
    EXPECT_TRUE(detailTexts().contains(line + QStringLiteral("edited"))) << detailTexts().join(" | ").toStdString();
    EXPECT_FALSE(detailTexts().contains(line + QStringLiteral("orphan")));
    // The same editor pointer is read after the typing: had an edit rebuilt the pane, later keys
    // would have gone to a replaced editor.
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("СТР[2]ГР[2]")) << "typing kept its text and cursor";

    QPushButton *redecode = button(QStringLiteral("Пересчитать расшифровку"));
    ASSERT_TRUE(redecode);
    redecode->click();
    ASSERT_TRUE(waitFor([&] { return viewModel->state().message == QStringLiteral("Расшифровка обновлена"); }));
    const auto now = viewModel->state();
    qsizetype at = -1;
    for (qsizetype i = 0; i < now.batch.changes.size(); ++i)
        if (now.batch.changes[i].id == item.id)
            at = i;
    ASSERT_GE(at, 0);
    const QString status = axis_mutation_names::checkStatusName(now.batch.changes[at].checkStatus);
    EXPECT_NE(status, QStringLiteral("edited"));
    // The review starts with the problem filter on, so an item whose new status is no problem can
    // leave the view and take the selection with it. List and detail are compared while the group
    // is still there.
    if (now.selectedGroup()) {
        EXPECT_TRUE(entryText(orphanControl).contains(QStringLiteral(" · ") + status));
        EXPECT_TRUE(detailTexts().contains(line + status)) << detailTexts().join(" | ").toStdString();
        EXPECT_TRUE(detailTexts().contains(now.batch.changes[at].decodeAfter));
    }
}

} // namespace
