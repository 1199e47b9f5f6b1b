/*
 * Checks the review's view model on its own and then the screen over it. The fixture plans a draft
 * that inserts a row; a test starts work on the view model, which passes through a loading state,
 * and settle() waits for the result before the next step. One test walks a batch through rebuild,
 * edit, apply and rollback; the others look at the detail pane's buttons, at what leaving by the
 * breadcrumb bar reports, and at the default answers of the questions. The batch lives in the
 * journal, so several view models can open the same one.
 */
#include "core/async/serial_executor.h"
#include "features/table_structure/data/local_table_structure_repository.h"
#include "features/table_structure/presentation/table_axis_mutation_review_screen.h"
#include "features/table_structure/presentation/table_axis_mutation_view_model.h"
#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "support/fixture_year.h"
#include "support/signal_wait.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Kind = TableAxisMutationState::Kind;

// A year folder named by its year, one table with a control on it; the
// draft inserts a data row before data row 2.
class ReviewViewModelTest : public ::testing::Test {
protected:
    // Formula rows count from the first data row while schemaPivot counts grid rows, so with one
    // header row pivot 3 is data row 2. The insert turns СТР[3] into СТР[4] and СТР[2] into СТР[3]
    // and leaves СТР[1] alone: one changed expression in each control. The value 5 goes into data
    // row 2, column 2, which is stored at column 3, row 4.
    void SetUp() override
    {
        fixture.emplace(FixtureYear::createEmpty(QDir(root.path()).filePath(QStringLiteral("db/2025"))));
        const qint64 form = fixture->addForm(QStringLiteral("Ф30"), QStringLiteral("С"), 1);
        table = fixture->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 4, 5);
        fixture->addControl(QStringLiteral("Ф30"), QStringLiteral("(1000)"), QStringLiteral("СТР[3]ГР[2]"),
                            QStringLiteral("="), QStringLiteral("СТР[1]ГР[2]"));
        fixture->addControl(QStringLiteral("Ф30"), QStringLiteral("(1000)"), QStringLiteral("СТР[2]ГР[3]"),
                            QStringLiteral(">="), QStringLiteral("0"));
        fixture->setCellAt(7, table, 2, 2, 5);
        TableAxisMutationPlanRequest r;
        r.formName = QStringLiteral("Ф30");
        r.tableName = QStringLiteral("(1000)");
        r.schemaPivot = 3;
        batchId = store()->plan(r).meta.id;
        viewModel = std::make_shared<TableAxisMutationViewModel>([this] { return store(); }, executor);
    }

    std::shared_ptr<TableStructureRepository> store()
    {
        return std::make_shared<LocalTableStructureRepository>(fixture->databases(), root.path());
    }

    // Waits for the next settled state (not loading).
    bool settle()
    {
        // Connects after the work was started, so it counts on the finishing signal arriving
        // through the event loop. Each signal overwrites the flag: a loading state sets it back to
        // false, and the wait ends on ready or error alike, which leaves the check of the kind to
        // the test.
        bool changed = false;
        auto c = QObject::connect(viewModel.get(), &TableAxisMutationViewModel::stateChanged, [&] {
            changed = viewModel->state().kind != Kind::loading;
        });
        const bool ok = waitFor([&] { return changed; });
        // The handler refers to the local flag, so it must be cut off before this returns; a later
        // signal would write to a dead variable.
        QObject::disconnect(c);
        return ok;
    }

    QTemporaryDir root;
    std::optional<FixtureYear> fixture;
    SerialExecutor executor;
    std::shared_ptr<TableAxisMutationViewModel> viewModel;
    qint64 table = 0;
    QString batchId;
};

TEST_F(ReviewViewModelTest, ReviewRebuildEditApplyAndRollBack)
{
    viewModel->loadBatch(QStringLiteral("nope"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(viewModel->state().kind, Kind::error);
    EXPECT_EQ(viewModel->state().error, QStringLiteral("Черновик не найден"));

    viewModel->loadBatch(batchId);
    ASSERT_TRUE(settle());
    ASSERT_EQ(viewModel->state().kind, Kind::ready);
    EXPECT_TRUE(viewModel->state().onlyProblems);
    // A plan records the operation only; the formula changes appear with the rebuild.
    EXPECT_TRUE(viewModel->state().batch.changes.isEmpty());

    viewModel->rebuildFormulaChanges();
    ASSERT_TRUE(settle());
    const auto &s = viewModel->state();
    ASSERT_EQ(s.kind, Kind::ready);
    EXPECT_TRUE(s.message->startsWith(QStringLiteral("Формулы пересчитаны · Контроли 2/2")));
    ASSERT_EQ(s.batch.changes.size(), 2);
    EXPECT_TRUE(s.visibleChanges().isEmpty()) << "both renumberings keep their titles";
    // The filter hides items without a problem, so it has to be off before both groups can be
    // counted.
    viewModel->setOnlyProblems(false);
    EXPECT_EQ(viewModel->state().visibleGroups().size(), 2);

    const QString itemId = viewModel->state().batch.changes.first().id;
    // The edit shows in the state before the call returns, so no settle() follows it. The apply
    // works from the journal, and the row read from the database afterwards shows which text it
    // found there.
    viewModel->updateManualAfter(itemId, QStringLiteral("СТР[4]ГР[2]"));
    EXPECT_EQ(viewModel->state().batch.changes.first().checkStatus, AxisMutationCheckStatus::edited);
    EXPECT_EQ(viewModel->state().message, QStringLiteral("Сохранено"));

    viewModel->apply();
    ASSERT_TRUE(settle());
    EXPECT_EQ(viewModel->state().message, QStringLiteral("Изменения применены"));
    EXPECT_EQ(viewModel->state().batch.meta.status, AxisMutationBatchStatus::applied);
    EXPECT_EQ(fixture->main()
                  .rawQuery(QStringLiteral("SELECT left_expression FROM controls ORDER BY id LIMIT 1"))
                  .first()
                  .toString("left_expression"),
              QStringLiteral("СТР[4]ГР[2]")) << "the hand-written text reached the journal before apply";
    // The value sat at stored row 4; the new row before it moves it to row 5, and the rollback
    // further down brings it back to 4.
    EXPECT_EQ(fixture->cell(7, table, 3, 5), std::optional<double>(5));

    // Refused within the call itself. settle() would connect too late to see that message arrive.
    viewModel->rebuildFormulaChanges();
    EXPECT_EQ(viewModel->state().message, QStringLiteral("Пересчёт доступен только для черновика"));

    viewModel->rollback();
    ASSERT_TRUE(settle());
    EXPECT_EQ(viewModel->state().message, QStringLiteral("Откат выполнен"));
    EXPECT_EQ(viewModel->state().batch.meta.status, AxisMutationBatchStatus::rolledBack);
    EXPECT_EQ(fixture->cell(7, table, 3, 4), std::optional<double>(5));

    viewModel->rollback();
    ASSERT_TRUE(settle());
    EXPECT_EQ(viewModel->state().kind, Kind::error) << viewModel->state().message.value_or("-").toStdString();
    EXPECT_EQ(viewModel->state().error, QStringLiteral("Откат возможен только для applied batch"));
}


// The detail pane is rebuilt for every selection and after apply: no button
// of an earlier build may stay behind in it.
TEST_F(ReviewViewModelTest, DetailPaneHoldsOnlyTheSelectedOwnersButtons)
{
    TableAxisMutationReviewScreen screen(std::make_shared<AppContext>(), viewModel);
    screen.resize(1100, 700);
    screen.show();
    viewModel->loadBatch(batchId);
    ASSERT_TRUE(settle());
    viewModel->rebuildFormulaChanges();
    ASSERT_TRUE(settle());
    viewModel->setOnlyProblems(false);
    QWidget *detail = screen.findChild<QWidget *>(QStringLiteral("reviewDetail"));
    ASSERT_TRUE(detail);
    const auto redecodeButtons = [&] {
        QList<QPushButton *> found;
        // findChildren also returns hidden children and those still waiting for deleteLater. The
        // counts are taken right after a selection with no event loop in between, so buttons of
        // the previous build must already be out of the pane by then.
        for (QPushButton *b : detail->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Пересчитать расшифровку"))
                found.append(b);
        return found;
    };
    const auto groups = viewModel->state().visibleGroups();
    ASSERT_EQ(groups.size(), 2);
    for (const auto &g : groups) {
        viewModel->selectEntity(g.entityKey);
        EXPECT_EQ(redecodeButtons().size(), g.itemIndices.size()) << g.title.toStdString();
    }
    viewModel->apply();
    ASSERT_TRUE(settle());
    ASSERT_EQ(viewModel->state().batch.meta.status, AxisMutationBatchStatus::applied);
    // The apply may leave no selection, and then the pane must hold no such button at all.
    const auto selected = viewModel->state().selectedGroup();
    const auto left = redecodeButtons();
    EXPECT_EQ(left.size(), selected ? selected->itemIndices.size() : 0);
    for (QPushButton *b : left)
        EXPECT_FALSE(b->isEnabled()) << "an applied batch takes no more edits";
}

// The review is a page over the table it came from: both ways out of the
// breadcrumb bar close it back to that table, with what it reports.
TEST_F(ReviewViewModelTest, BreadcrumbClosesTheReviewBackToItsTable)
{
    struct Case {
        const char *what;
        bool apply;
        bool home;
        bool result;
    };
    // The draft cases stand first because they need the batch not yet applied, and the apply made
    // for the third case is reused by the fourth. Of the four, just «Назад» on an applied batch
    // reports true; «Главная» reports false even there.
    const Case cases[] = {
        {"«Главная» on a draft", false, true, false},
        {"«Назад» on a draft", false, false, false},
        {"«Главная» on an applied batch", true, true, false},
        {"«Назад» on an applied batch", true, false, true},
    };
    for (const Case &c : cases) {
        // The fixture's view model applies the batch once, and its state then tells the next case
        // that this is done. The screen under test gets a model of its own, which loads the batch
        // from the journal.
        if (c.apply && viewModel->state().batch.meta.status != AxisMutationBatchStatus::applied) {
            viewModel->loadBatch(batchId);
            ASSERT_TRUE(settle());
            viewModel->apply();
            ASSERT_TRUE(settle());
            ASSERT_EQ(viewModel->state().batch.meta.status, AxisMutationBatchStatus::applied);
        }
        // Declared before the context and the screen because the context is handed a plain pointer
        // to it, so it has to outlive both.
        OrvantaRouter router;
        for (const auto &[path, name] : {std::pair{"/", "home"}, std::pair{"/table", "table"}, std::pair{"/review", "review"}}) {
            RouteDefinition route;
            route.path = QString::fromLatin1(path);
            route.name = QString::fromLatin1(name);
            router.addRoute(route);
        }
        router.go(QStringLiteral("/"));
        router.push(QStringLiteral("/table"));
        std::optional<QVariant> returned;
        router.push(QStringLiteral("/review"), [&returned](const QVariant &v) { returned = v; });
        auto context = std::make_shared<AppContext>();
        context->setRouter(&router);
        auto model = std::make_shared<TableAxisMutationViewModel>([this] { return store(); }, executor);
        TableAxisMutationReviewScreen screen(context, model);
        screen.show();
        model->loadBatch(batchId);
        ASSERT_TRUE(waitFor([&] { return model->state().kind == Kind::ready; })) << c.what;
        auto *bar = screen.findChild<OrvantaBreadcrumbBar *>();
        ASSERT_TRUE(bar) << c.what;
        (c.home ? bar->homeCrumb() : bar->backButton())->click();
        // «Главная» too ends at /table, not at /: it closes the review page and no more.
        EXPECT_EQ(router.currentLocation().toStdString(), "/table") << c.what;
        ASSERT_TRUE(returned) << c.what;
        EXPECT_EQ(returned->toBool(), c.result) << c.what;
    }
}

// Each question of the review asks before formulas or stored figures are
// rewritten. Enter, Escape and closing the box give its safe answer, and the
// review then stays as it was: no rebuild, no apply.
TEST_F(ReviewViewModelTest, QuestionsGiveTheSafeAnswerOnEnterEscapeAndClose)
{
    enum class Answer { enter, escape, closeBox };
    struct Question {
        const char *button;
        QString title;
        QString safeLabel;
        bool blocking; // asked only while the batch holds blocking items
    };
    // Order matters. The first two questions are asked on a draft whose formulas were not rebuilt,
    // as the second title says; the third needs blocking items, and the steps that make them also
    // rebuild the batch, so it comes last.
    const Question questions[] = {
        {"Пересчитать формулы", QStringLiteral("Пересчитать формулы?"), QStringLiteral("Отмена"), false},
        {"Применить", QStringLiteral("Формулы не пересчитаны"), QStringLiteral("Отмена"), false},
        {"С предупреждениями", QStringLiteral("Применить с предупреждениями?"), QStringLiteral("Нет"), true},
    };
    const std::pair<Answer, const char *> answers[] = {
        {Answer::enter, "Enter"}, {Answer::escape, "Escape"}, {Answer::closeBox, "close"}};

    TableAxisMutationReviewScreen screen(std::make_shared<AppContext>(), viewModel);
    screen.resize(1100, 700);
    screen.show();
    for (const Question &question : questions) {
        if (question.blocking) {
            // Column 3 away: the control on it is left with an orphaned reference.
            TableAxisMutationPlanRequest r;
            r.formName = QStringLiteral("Ф30");
            r.tableName = QStringLiteral("(1000)");
            r.axis = FormulaAxisKind::col;
            r.operation = FormulaAxisMutationOp::remove;
            r.schemaPivot = 3;
            // Planning again for the same table appends to the open draft, so the id is unchanged
            // and the batch now holds the row insert and the column removal.
            ASSERT_EQ(store()->plan(r).meta.id, batchId);
        }
        viewModel->loadBatch(batchId);
        ASSERT_TRUE(settle());
        if (question.blocking) {
            viewModel->rebuildFormulaChanges();
            ASSERT_TRUE(settle());
            ASSERT_GT(viewModel->state().batch.meta.blockingCount, 0);
        }
        ASSERT_EQ(viewModel->state().kind, Kind::ready);
        const AxisMutationBatch before = viewModel->state().batch;
        QPushButton *button = nullptr;
        for (QPushButton *b : screen.findChildren<QPushButton *>())
            if (b->text() == QString::fromUtf8(question.button))
                button = b;
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << question.button;

        for (const auto &[answer, answerName] : answers) {
            SCOPED_TRACE(question.title.toStdString() + " × " + answerName);
            QString asked, defaultLabel;
            bool leftOpen = false;
            // The box runs its own loop; it is answered from inside it, the
            // key going where a real one would: to the box's focus widget.
            QTimer::singleShot(0, &screen, [&asked, &defaultLabel, &leftOpen, answer = answer] {
                // Queued before the click and run once the box's loop starts. Without a box it
                // returns at once and leaves the title empty, which the comparison with the
                // expected title then reports. The answer comes in by an init-capture because a
                // structured binding cannot be captured by plain name before C++20.
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                asked = box->windowTitle();
                // Enter presses the default button, so its label is recorded to show that this is
                // the refusing one.
                defaultLabel = box->defaultButton() ? box->defaultButton()->text() : QString();
                if (answer == Answer::closeBox) {
                    box->close();
                } else {
                    const int key = answer == Answer::enter ? Qt::Key_Return : Qt::Key_Escape;
                    QWidget *target = box->focusWidget() ? box->focusWidget() : box;
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                    QApplication::sendEvent(target, &press);
                    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                    QApplication::sendEvent(target, &release);
                }
                // A box that ignored the key would keep click() from returning; rejecting it lets
                // the test go on and report the failure.
                if (box->isVisible()) {
                    leftOpen = true;
                    box->reject();
                }
            });
            int published = 0;
            auto watch = QObject::connect(viewModel.get(), &TableAxisMutationViewModel::stateChanged,
                                          [&published] { ++published; });
            button->click();
            QObject::disconnect(watch);
            EXPECT_EQ(asked, question.title);
            EXPECT_FALSE(leftOpen) << "the answer did not close the box";
            EXPECT_EQ(defaultLabel, question.safeLabel);
            EXPECT_EQ(published, 0) << "the answer started work";
            // Work started in spite of the answer has to end first, or the comparisons would read
            // a loading state and the next answer would meet a busy view model.
            if (viewModel->state().kind == Kind::loading) {
                ASSERT_TRUE(settle());
            }
            const auto &after = viewModel->state();
            EXPECT_EQ(after.kind, Kind::ready);
            EXPECT_EQ(after.batch.meta.status, before.meta.status);
            EXPECT_EQ(after.batch.changes.size(), before.changes.size());
            // Read through a new repository, so the journal on disk is checked besides the view
            // model's state.
            EXPECT_EQ(store()->loadBatch(batchId)->meta.status, before.meta.status);
            if (after.batch.meta.status != before.meta.status)
                return; // applied: the later cases would not ask
        }
    }
}

} // namespace
