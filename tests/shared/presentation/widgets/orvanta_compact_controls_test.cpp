/*
 * Checks the small check box and the radio column, two controls that propose a value and leave the
 * decision to their owner. A click calls onChanged; what is shown changes once the owner sets a
 * new value or config. The column tests also cover how long a clicked row lives when the owner
 * rebuilds the column from inside that call, and the height of the rows beside a taller neighbour.
 */
#include "shared/presentation/widgets/orvanta_compact_checkbox.h"
#include "shared/presentation/widgets/orvanta_compact_radio_column.h"

#include "core/theme/presentation/app_theme.h"
#include "support/signal_wait.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(CompactCheckbox, ProposalsFollowTheToolkitOrder)
{
    using V = OrvantaCompactCheckbox::Value;
    struct Case {
        V current;
        bool tristate;
        V proposed;
    };
    // Without tristate a click flips the value. With it the round is false, true, no value and
    // false again.
    const QList<Case> cases = {
        {false, false, true}, {true, false, false}, {false, true, true}, {true, true, std::nullopt}, {std::nullopt, true, false}};
    for (const Case &c : cases)
        EXPECT_EQ(OrvantaCompactCheckbox::nextValue(c.current, c.tristate), c.proposed);

    OrvantaCompactCheckbox box;
    EXPECT_EQ(box.size(), QSize(22, 22));
    QList<V> proposals;
    // Without onChanged the box is disabled and a click proposes nothing.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(11, 11), QPointF(11, 11), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // This goes out before setOnChanged is called, while the box is still disabled.
    QApplication::sendEvent(&box, &press);
    EXPECT_FALSE(box.isEnabled());
    box.setTristate(true);
    box.setValue(std::nullopt);
    box.setOnChanged([&](V v) { proposals.append(v); });
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(11, 11), QPointF(11, 11), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &click);
    // The release alone makes the proposal, with no press before it. No value is followed by
    // false, as in the last case above; the callback merely records it, so the box keeps its empty
    // value.
    EXPECT_EQ(proposals, QList<V>{V(false)});
    EXPECT_FALSE(box.value().has_value()); // the owner decides
}

TEST(CompactRadioColumn, ChosenRowClicksAndTooltips)
{
    OrvantaCompactRadioColumn<QString> column;
    QStringList clicked;
    OrvantaCompactRadioColumn<QString>::Config cfg;
    cfg.options = {"=", "<>", ">"};
    cfg.groupValue = QStringLiteral("<=");
    cfg.labelOf = [](const QString &s) { return s; };
    cfg.tooltipOf = [](const QString &s) { return s == QStringLiteral("<>") ? QStringLiteral("   ") : QStringLiteral("больше"); };
    cfg.labelWidth = 24;
    cfg.onChanged = [&](const QString &v) { clicked.append(v); };
    column.setConfig(cfg);
    EXPECT_EQ(column.rowCount(), 3);
    EXPECT_FALSE(column.chosen().has_value()); // not among the options
    // Row 1 is "<>", whose tooltip text is three spaces: a blank text counts as no tooltip.
    EXPECT_TRUE(column.rowWidget(1)->toolTip().isEmpty());
    EXPECT_EQ(column.rowWidget(2)->toolTip(), QStringLiteral("больше"));
    column.clickRow(2);
    EXPECT_EQ(clicked, QStringList{">"});
    cfg.groupValue = QStringLiteral(">");
    column.setConfig(cfg);
    // The choice follows groupValue: ">" stands at index 2 of the options.
    EXPECT_EQ(column.chosen(), 2);
}

// Owners answer a choice with a new config built afresh (its options a new
// list): the clicked row lives on until its click is over, and the value
// handed over stays valid through the owner's whole answer.
TEST(CompactRadioColumn, ARowOutlivesTheClickThatRebuildsItsColumn)
{
    OrvantaCompactRadioColumn<QString> column;
    QStringList received;
    // Declared before configFor, which captures it by reference, and filled in before the first
    // call of configFor; a config built earlier would carry an empty onChanged.
    std::function<void(const QString &)> answer;
    const auto configFor = [&](const QString &value) {
        OrvantaCompactRadioColumn<QString>::Config cfg;
        cfg.options = QStringList{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">")};
        cfg.groupValue = value;
        cfg.labelOf = [](const QString &s) { return s; };
        cfg.onChanged = answer;
        return cfg;
    };
    answer = [&](const QString &v) {
        // The rebuild comes first and v is read after it, so the test notices if the value handed
        // over dies with the config it came from.
        column.setConfig(configFor(v));
        received.append(v);
    };
    column.setConfig(configFor(QStringLiteral("=")));
    column.show();
    // A QPointer turns null when its widget is deleted, which lets the test tell a living old row
    // from a deleted one.
    QPointer<QWidget> row = column.rowWidget(1);
    ASSERT_TRUE(row);
    QTest::mouseClick(row.data(), Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    EXPECT_TRUE(row) << "the click deleted its own row";
    EXPECT_EQ(received, QStringList{QStringLiteral("<>")});
    EXPECT_EQ(column.chosen(), 1);
    EXPECT_EQ(column.rowCount(), 3);
    EXPECT_NE(column.rowWidget(1), row.data()) << "the rows were made anew";
    flushDeletes();
    EXPECT_FALSE(row) << "the old row goes once the click is over";
}

// Beside a taller neighbour the column keeps rows of the theme's row
// height: placed in a taller cell it used to spread its rows over it.
TEST(CompactRadioColumn, RowsKeepTheirHeightInATallerCell)
{
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    auto *tall = new QWidget(&host);
    tall->setFixedHeight(200);
    auto *column = new OrvantaCompactRadioColumn<QString>(&host);
    OrvantaCompactRadioColumn<QString>::Config cfg;
    cfg.options = {"=", "<>", ">", ">=", "<", "<="};
    cfg.labelOf = [](const QString &s) { return s; };
    column->setConfig(cfg);
    layout->addWidget(tall);
    layout->addWidget(column);
    host.show();
    // Lets the layout settle before heights are measured.
    QCoreApplication::processEvents();
    const int rowHeight = int(orvantaTheme(column).radioRowHeight);
    ASSERT_EQ(rowHeight, 22);
    for (int i = 0; i < column->rowCount(); ++i)
        EXPECT_EQ(column->rowWidget(i)->height(), rowHeight) << i;
    // Six rows of 22 take 132 of the 200 pixels; the rest of the cell stays unused.
    EXPECT_EQ(column->height(), 6 * rowHeight);
}

} // namespace
