#include "shared/presentation/notice/orvanta_notice.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A notice of a dialog stands clear of its buttons: it used to cover them,
// 24 pixels above the bottom edge, for its 4 seconds.
TEST(Notice, StandsClearOfTheButtonsOfADialog)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QTextEdit(&dialog), 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    dialog.resize(420, 300);
    dialog.show();
    OrvantaNotice::show(&dialog, QStringLiteral("Сохранено: значения таблицы записаны в базу текущего года"));
    OrvantaNotice *notice = OrvantaNotice::of(&dialog);
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->isShowing());
    for (QPushButton *b : buttons->findChildren<QPushButton *>()) {
        const QRect r(b->mapTo(&dialog, QPoint(0, 0)), b->size());
        EXPECT_FALSE(r.intersects(notice->geometry())) << b->text().toStdString();
    }
    EXPECT_GE(notice->geometry().top(), 0);
    // A window without buttons at the bottom keeps the usual place.
    QWidget plain;
    plain.resize(420, 300);
    plain.show();
    OrvantaNotice::show(&plain, QStringLiteral("Готово"));
    EXPECT_EQ(OrvantaNotice::of(&plain)->geometry().bottom(), 300 - 24 - 1);
}

} // namespace
