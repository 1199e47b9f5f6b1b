#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/tool_window/orvanta_tool_window.h"
#include "shared/presentation/widgets/orvanta_elided_label.h"

#include <QHBoxLayout>
#include <gtest/gtest.h>

namespace {

const QString kLong = QStringLiteral("Найдены ошибки контроля: таблица (1000) формы Ф11");

// A text that does not fit ends in "…" and is whole in the tooltip; one
// that fits shows as it is, without a tooltip.
TEST(ElidedLabel, ElidesWhatDoesNotFitAndTellsTheWholeText)
{
    OrvantaElidedLabel label(kLong);
    label.show();
    const struct {
        int width;
        bool elided;
    } cases[] = {{60, true}, {label.sizeHint().width() + 10, false}, {120, true}};
    for (const auto &c : cases) {
        label.resize(c.width, label.sizeHint().height());
        EXPECT_EQ(label.isElided(), c.elided) << c.width;
        EXPECT_EQ(label.text().endsWith(QChar(0x2026)), c.elided) << label.text().toStdString();
        EXPECT_EQ(label.toolTip(), c.elided ? kLong : QString());
        EXPECT_EQ(label.fullText(), kLong);
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), std::max(c.width, 0));
    }
}

// The title of a narrow floating window used to stop in the middle of a
// word («…ошибки контр») with no sign that more follows.
TEST(ElidedLabel, ToolWindowTitleAndDropdownValueElide)
{
    OrvantaToolWindow window;
    window.setTitle(kLong);
    window.resize(220, 200);
    window.show();
    auto *title = window.findChild<OrvantaElidedLabel *>();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), kLong);

    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *dropdown = new OrvantaDropdownButton<int>(&row);
    dropdown->setup(1, {{1, kLong}}, [](const int &) {});
    layout->addWidget(dropdown);
    row.resize(160, 40);
    row.show();
    auto *value = dropdown->findChild<OrvantaElidedLabel *>();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(dropdown->shownText(), kLong);
    EXPECT_TRUE(value->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(value->toolTip(), kLong);
}

} // namespace
