// The violations window's list: its columns keep their shares of the width
// and a cell cut short shows its whole text on hover.
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "support/gtest_qt_printers.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

FormTableControlViolation line(const QString &digits, const QString &cycle, const QString &comment)
{
    FormTableControlViolation v;
    v.controlId = 1;
    v.digits = digits;
    v.cycleLabel = cycle;
    v.comment = comment;
    return v;
}

// № is 40 px; Цифры, Тек. and Контроль share the rest as 12 : 6 : 30.
void expectShares(const QTableWidget &list)
{
    const int rest = list.viewport()->width() - 40;
    EXPECT_EQ(list.columnWidth(0), 40);
    EXPECT_NEAR(list.columnWidth(1), rest * 12 / 48, 1);
    EXPECT_NEAR(list.columnWidth(2), rest * 6 / 48, 1);
    EXPECT_EQ(list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2) + list.columnWidth(3),
              list.viewport()->width());
}

} // namespace

TEST(FormTableControlErrorsWindow, CellsCutShortCarryTheirWholeTextInTheTooltip)
{
    QWidget host;
    host.resize(1280, 800);
    host.show();
    FormTableControlErrorsOverlayController window;
    const QString longCycle = QStringLiteral("СТР12ГР3,СТР13ГР4,СТР14ГР5");
    const QString longDigits = QStringLiteral("123456789012345678901234567890=987654321098765432109876543210");
    const QString wrappingComment = QStringLiteral("Сумма строк раздела должна быть равна итогу по строке один");
    window.ensureOpen(&host, FormTableControlErrorsOverlayActions{}, FormTableControlErrorsPanelCaption{}, 0,
                      {line(QStringLiteral("5=7"), longCycle, wrappingComment),
                       FormTableControlViolation::sectionHeader(QStringLiteral("Форма Ф11")),
                       line(longDigits, QStringLiteral("ГР3"), QStringLiteral("Итог"))});
    QTableWidget *list = window.list();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->viewport()->width() > 300 && list->columnWidth(0) == 40; }));
    expectShares(*list);

    // Row, column, the cell's text, and whether it is cut short.
    const struct {
        int row;
        int column;
        QString text;
        bool cut;
    } cells[] = {
        {0, 0, QStringLiteral("1"), false},
        {0, 1, QStringLiteral("5=7"), false},
        {0, 2, longCycle, true},
        // Blanks let the comment wrap onto more lines: nothing is lost.
        {0, 3, wrappingComment, false},
        {1, 0, QStringLiteral("Форма Ф11"), false},
        {2, 1, longDigits, true},
        {2, 2, QStringLiteral("ГР3"), false},
    };
    for (const auto &c : cells) {
        const QTableWidgetItem *item = list->item(c.row, c.column);
        ASSERT_TRUE(item) << c.row << "," << c.column;
        EXPECT_EQ(item->text(), c.text);
        EXPECT_EQ(item->data(Qt::ToolTipRole).toString(), c.cut ? c.text : QString())
            << c.text.toStdString();
    }
    // The wrapped comment takes more than one line.
    EXPECT_GT(list->rowHeight(0), list->rowHeight(2));

    // Widened by its grip, the window keeps the shares.
    const int before = list->columnWidth(2);
    window.window()->resizeBy(OrvantaPointerMove{QPointF(300, 0), QPointF()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->columnWidth(2) > before; }));
    expectShares(*list);
}
