#include "features/form_data_entry/presentation/form_table_data_operation_dialogs.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Enter in the question answers with its default button: for the clearing
// of a table that is «Отмена», for the harmless questions the acceptance.
TEST(FormTableQuestions, EnterTakesTheSafeButtonOfADestructiveQuestion)
{
    const struct {
        FormTableQuestion question;
        bool enterAnswers;
    } cases[] = {
        {FormTableQuestion::clearTable(false), false},
        {FormTableQuestion::clearTable(true), false},
        {FormTableQuestion::recalculateTable(), true},
    };
    for (const auto &c : cases) {
        QWidget parent;
        parent.show();
        QTimer::singleShot(0, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(askFormTableQuestion(&parent, c.question), c.enterAnswers) << c.question.title.toStdString();
    }
}

} // namespace
