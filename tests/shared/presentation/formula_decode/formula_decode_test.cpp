/*
 * Checks the path from a cursor position in a formula to the decoded text shown beside it. The
 * first tests cover the pure functions that cut a reference or an operand out of the text. The
 * binder tests then type into real line edits: the binder sends the text to a decoder on a worker
 * thread and takes the answer back on the UI thread. A decoder that holds each answer until the
 * test releases it makes late and reordered answers repeatable. The panel is fed the resulting
 * state by hand.
 */
#include "shared/presentation/formula_decode/formula_decode_binder.h"
#include "shared/presentation/formula_decode/formula_decode_panel.h"
#include "shared/presentation/formula_decode/formula_reference_at_cursor.h"

#include "core/async/ui_async.h"
#include "core/utils/app_error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

using namespace formula_cursor;

namespace {

TEST(FormulaReferenceAtCursor, ReferenceCases)
{
    struct Case {
        QString text;
        int cursor;
        std::optional<QString> expected;
    };
    const QString a = QStringLiteral("Ф1Т[1000]С1Г3");
    const QString b = QStringLiteral("Ф2Т[2000]С2Г4");
    // The first sample is 13 characters long, so in the joined text index 13 is the plus sign and
    // index 16 lies inside the second reference. AND ends a reference only as a word of its own,
    // so ANDX stays part of it. A minus ends the reference too, except inside the table's
    // parentheses. Empty text or a negative cursor gives no reference.
    const QList<Case> cases = {
        {a + u'+' + b, 3, a},
        {a + u'+' + b, int(a.size()) + 3, b},
        // Right after the first reference: on the plus sign, not inside it.
        {a + u'+' + b, int(a.size()), std::nullopt},
        {QStringLiteral("Ф1Т(1000)С1Г3"), 2, QStringLiteral("Ф1Т[1000]С1Г3")},
        // The table part last inside outer parentheses loses its closing ones.
        {QStringLiteral("(Ф1С1Т(1000))"), 2, QStringLiteral("Ф1С1Т[1000")},
        {QStringLiteral("Ф1С1Г3 AND Ф2С1Г3"), 2, QStringLiteral("Ф1С1Г3")},
        {QStringLiteral("Ф1С1ANDX"), 2, QStringLiteral("Ф1С1ANDX")},
        {QStringLiteral("Ф1С1Г3>=Ф2"), 1, QStringLiteral("Ф1С1Г3")},
        {QStringLiteral("Ф1С1Г-3"), 1, QStringLiteral("Ф1С1Г")},
        {QStringLiteral("Ф1Т(-1)С1"), 1, QStringLiteral("Ф1Т[-1]С1")},
        {QStringLiteral("ф1с1"), 0, QStringLiteral("ф1с1")},
        {QString(), 0, std::nullopt},
        {a, -1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(extractFormulaReferenceAtCursor(c.text, c.cursor), c.expected) << c.text.toStdString() << " @" << c.cursor;
}

TEST(FormulaReferenceAtCursor, OperandCases)
{
    struct Case {
        QString text;
        int cursor;
        std::optional<QString> expected;
    };
    // A comma splits operands only outside brackets, so СТР[1,2] stays whole. In Г3+Г4, five
    // characters long, cursor 2 is on the plus and yields Г3, cursor 5 is the end of the text and
    // still yields Г4, and cursor 6 lies beyond it and yields nothing.
    const QList<Case> cases = {
        {QStringLiteral("СТР[1,2]+Г3"), 2, QStringLiteral("СТР[1,2]")},
        {QStringLiteral("А,Б"), 0, QStringLiteral("А")},
        {QStringLiteral("А,Б"), 2, QStringLiteral("Б")},
        // On a separator: the operand that ends just before it.
        {QStringLiteral("Г3+Г4"), 2, QStringLiteral("Г3")},
        {QStringLiteral("Г3+Г4"), 5, QStringLiteral("Г4")},
        {QStringLiteral("Г3+Г4"), 6, std::nullopt},
        {QStringLiteral("  "), 1, std::nullopt},
        {QStringLiteral("т(5)"), 0, QStringLiteral("Т[5]")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(extractFormulaOperandAtCursor(c.text, c.cursor), c.expected) << c.text.toStdString() << " @" << c.cursor;
    // The operand rule gives the same text as the reference on the plus sign.
    const QString a = QStringLiteral("Ф1Т[1000]С1Г3");
    // The cursor is at index 13, on the plus sign, so the operand ending just before it is taken.
    EXPECT_EQ(extractFormulaOperandAtCursor(a + QStringLiteral("+Ф2"), int(a.size())), a);
    // This T is the Latin letter, so its parentheses stay, while the Cyrillic т(5) above becomes
    // Т[5].
    EXPECT_EQ(normalizeTableParensInRef(QStringLiteral("T(1)")), QStringLiteral("T(1)"));
}

// A decoder whose answers are released by the test in any order.
class GatedDecoder : public FormulaDecoder {
public:
    // Runs on a pool thread and blocks it until the test releases this very text. The text is
    // noted as seen before the wait, so the test can tell that a request has really reached the
    // decoder.
    FormulaDecodeResult decode(const FormulaDecodeRequest &request) override
    {
        std::unique_lock lock(_mutex);
        _seen.insert(request.referenceText);
        _cv.notify_all();
        // Released texts stay in the set, so a release made before the request arrives is not
        // lost, and a repeated request for the same text passes straight through.
        _cv.wait(lock, [&] { return _released.count(request.referenceText) > 0; });
        // An exclamation mark in the text is the test's way to ask for a failed decode.
        if (request.referenceText.contains(u'!'))
            throw AppError::state(QStringLiteral("нет таблицы"));
        return {request.referenceText, request.referenceText + QStringLiteral("*"),
                QStringLiteral("Форма: 1\nТаблица: ") + request.referenceText};
    }
    void release(const QString &ref)
    {
        std::lock_guard lock(_mutex);
        _released.insert(ref);
        _cv.notify_all();
    }
    void releaseAll(const QStringList &refs)
    {
        for (const QString &r : refs)
            release(r);
    }
    // Called from the UI thread while decode runs on others, hence the lock.
    bool seen(const QString &ref)
    {
        std::lock_guard lock(_mutex);
        return _seen.count(ref) > 0;
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    std::set<QString> _released;
    std::set<QString> _seen;
};

// Waits up to five seconds while handling events. A plain sleep would not do, because answers are
// delivered as events on this same thread. The condition is evaluated many times, and once more at
// the end, so it must not change anything.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    return condition();
}

class FormulaDecodeBinderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Names every text the tests send to the decoder. One left out could keep a pool thread
        // blocked in decode for good, so a new test with a new text has to add it here.
        decoder->releaseAll({"Ф1", "Ф2", "Ф3!", "Ф4"});
        binder.dispose();
        waitFor([] { return true; });
    }
    // Declared before the binder because the binder is built from it.
    std::shared_ptr<GatedDecoder> decoder = std::make_shared<GatedDecoder>();
    FormulaDecodeBinder binder{decoder};
};

TEST_F(FormulaDecodeBinderTest, AnswersOutOfOrderNeverReplaceTheNewest)
{
    QLineEdit field;
    FormulaDecodeFieldConfig cfg;
    cfg.controller = &field;
    binder.registerField(QStringLiteral("left"), cfg);
    binder.activateField(QStringLiteral("left"));
    field.setText(QStringLiteral("Ф1"));
    field.setCursorPosition(1);
    // Without this wait the text could change before the first request got to the decoder, and
    // there would be no late answer to test.
    ASSERT_TRUE(waitFor([&] { return decoder->seen("Ф1"); }));
    field.setText(QStringLiteral("Ф2"));
    field.setCursorPosition(1);
    // The first decode still blocks its thread, so this one has to run on another thread of the
    // pool.
    ASSERT_TRUE(waitFor([&] { return decoder->seen("Ф2"); }));

    decoder->release("Ф2");
    ASSERT_TRUE(waitFor([&] { return binder.state().referenceText == QStringLiteral("Ф2"); }));
    decoder->release("Ф1");
    // The late answer has been computed once the pool is idle; its delivery
    // is the event the pool posted to the UI thread.
    orvanta::async::workerPool()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(binder.state().referenceText, QStringLiteral("Ф2"));
    EXPECT_EQ(binder.state().normalizedReferenceText, QStringLiteral("Ф2*"));
}

TEST_F(FormulaDecodeBinderTest, FailureShowsTheErrorAndBlankTextClears)
{
    QLineEdit field;
    FormulaDecodeFieldConfig cfg;
    cfg.controller = &field;
    // Swaps the reference for another text before decoding: Ф3 becomes Ф3!, which the decoder
    // answers with an exception. An empty result is returned for other texts.
    cfg.prepareReference = [](const QString &ref) -> std::optional<QString> {
        return ref == QStringLiteral("Ф3") ? std::optional<QString>(QStringLiteral("Ф3!")) : std::nullopt;
    };
    binder.registerField(QStringLiteral("formula"), cfg);
    // Set before the field is activated, so activation itself has to start the decode.
    field.setText(QStringLiteral("Ф3"));
    binder.activateField(QStringLiteral("formula"));
    decoder->release("Ф3!");
    ASSERT_TRUE(waitFor([&] { return binder.state().error.has_value(); }));
    EXPECT_EQ(*binder.state().error, QStringLiteral("Ошибка расшифровки: нет таблицы"));
    // A failed decode has no normalized text to offer, so the state shows the requested text in
    // both places.
    EXPECT_EQ(binder.state().referenceText, QStringLiteral("Ф3!"));
    EXPECT_EQ(binder.state().normalizedReferenceText, QStringLiteral("Ф3!"));
    EXPECT_TRUE(binder.state().decodeText.isEmpty());

    FormulaDecodePanel panel;
    panel.setState(binder.state());
    EXPECT_TRUE(panel.bodyIsError());
    EXPECT_EQ(panel.bodyText(), QStringLiteral("Ошибка расшифровки: нет таблицы"));
    EXPECT_EQ(panel.normalizedLine(), QStringLiteral("Нормализовано: Ф3!"));

    // Blank text must clear the state at once and without asking the decoder, so the counter has
    // to stand still.
    const quint64 sent = binder.requestCounter();
    field.setText(QStringLiteral("   "));
    EXPECT_EQ(binder.state(), FormulaDecodeViewState{});
    EXPECT_EQ(binder.requestCounter(), sent);
}

// The controls editor refills its fields from another record: a left field
// change decodes the active right field's old text, then the right field
// goes blank. The old answer, arriving last, must not come back over the
// blank fields («Форма: не найдена (…)» of the previous control).
TEST_F(FormulaDecodeBinderTest, AnAnswerForTextThatWentBlankIsDropped)
{
    QLineEdit left;
    QLineEdit right;
    FormulaDecodeFieldConfig l;
    l.controller = &left;
    FormulaDecodeFieldConfig r;
    r.controller = &right;
    binder.registerField(QStringLiteral("left"), l);
    binder.registerField(QStringLiteral("right"), r);
    right.setText(QStringLiteral("Ф4"));
    right.setCursorPosition(1);
    binder.activateField(QStringLiteral("right"));
    ASSERT_TRUE(waitFor([&] { return decoder->seen("Ф4"); }));

    left.setText(QString()); // the refill: the active field is decoded again, still with its old text
    right.setText(QString());
    // Cleared already while the old decode is still blocked; the release below then brings its
    // answer in last.
    EXPECT_EQ(binder.state(), FormulaDecodeViewState{});
    decoder->release("Ф4");
    orvanta::async::workerPool()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(binder.state(), FormulaDecodeViewState{});

    // Text typed afterwards is decoded as before.
    right.setText(QStringLiteral("Ф1"));
    right.setCursorPosition(1);
    // Released ahead of the wait, so the decode does not block whenever it starts.
    decoder->release("Ф1");
    ASSERT_TRUE(waitFor([&] { return binder.state().referenceText == QStringLiteral("Ф1"); }));
}

TEST_F(FormulaDecodeBinderTest, ReRegisteredFieldStopsListeningToTheOldController)
{
    QLineEdit oldField;
    QLineEdit newField;
    FormulaDecodeFieldConfig cfg;
    cfg.controller = &oldField;
    binder.registerField(QStringLiteral("right"), cfg);
    cfg.controller = &newField;
    // The same name with another controller replaces the first registration instead of adding a
    // second field.
    binder.registerField(QStringLiteral("right"), cfg);
    binder.activateField(QStringLiteral("right"));
    const quint64 before = binder.requestCounter();
    oldField.setText(QStringLiteral("Ф4"));
    EXPECT_EQ(binder.requestCounter(), before);
    newField.setText(QStringLiteral("Ф4"));
    // Only growth is checked, since one edit may lead to more than one request.
    EXPECT_GT(binder.requestCounter(), before);
    decoder->release("Ф4");
    ASSERT_TRUE(waitFor([&] { return binder.state().referenceText == QStringLiteral("Ф4"); }));
    FormulaDecodePanel panel;
    panel.setState(binder.state());
    EXPECT_FALSE(panel.bodyIsError());
    EXPECT_EQ(panel.bodyText(), QStringLiteral("Форма: 1\nТаблица: Ф4"));
    EXPECT_TRUE(FormulaDecodePanel::bodyHtml(QStringLiteral("Форма: 1\nпрочее"), false).contains(QStringLiteral("<b>Форма:</b> 1")));
}

} // namespace
