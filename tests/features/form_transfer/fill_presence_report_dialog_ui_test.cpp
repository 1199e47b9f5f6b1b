#include "features/form_transfer/presentation/fill_presence_report_dialog.h"

#include "core/theme/presentation/app_theme.h"
#include "support/font_warnings.h"

#include <QFontInfo>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

// Under the program's font, sized in pixels, the report's subtitle is set
// smaller than the table, without a font warning: it used to be scaled from
// a point size such a font does not have.
TEST(FillPresenceReportDialogTest, SubtitleSmallerThanTheTableUnderTheProgramFont)
{
    const ProgramFontWarnings fonts(appTheme().baseFont);
    FillPresenceReport report;
    report.subtitle = QStringLiteral("Организации: 3");
    report.lines = {{QStringLiteral("Ф30"), QStringLiteral("1000 - 50%"), false}};
    FillPresenceReportDialog dialog(report);
    dialog.show();

    const QLabel *subtitle = nullptr;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == report.subtitle)
            subtitle = label;
    ASSERT_NE(subtitle, nullptr);
    EXPECT_LT(QFontInfo(subtitle->font()).pixelSize(), QFontInfo(dialog.table()->font()).pixelSize());
    EXPECT_TRUE(fonts.warnings().isEmpty()) << fonts.warnings().join(QLatin1Char('\n')).toStdString();
}
