#include "shared/presentation/widgets/orvanta_busy_mark.h"

#include "core/theme/presentation/app_theme.h"
#include "support/ui_wait.h"

#include <QImage>

#include <gtest/gtest.h>

// The mark is a small circle in the theme's primary colour that turns while
// it is shown and stops when it is hidden.
TEST(BusyMark, TurnsOnlyWhileShown)
{
    OrvantaBusyMark mark(16);
    EXPECT_EQ(mark.size(), QSize(16, 16));
    EXPECT_FALSE(mark.isTurning());

    mark.show();
    ASSERT_TRUE(mark.isTurning());
    const int first = mark.angle();
    EXPECT_TRUE(waitUntil([&] { return mark.angle() != first; }));

    QImage image(mark.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    mark.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int primary = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            primary += image.pixelColor(x, y) == OrvantaColors::primary;
    EXPECT_GT(primary, 0) << "the arc is drawn in the primary colour";
    EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::white)) << "a ring, not a disc";

    mark.hide();
    EXPECT_FALSE(mark.isTurning());
}
