#include "client/presentation/app_style_sheet_gate.h"
#include "core/theme/presentation/app_theme.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

class AppStyleSheetGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _previousSheet = qApp->styleSheet();
        qApp->setStyleSheet(QString());
    }
    void TearDown() override
    {
        AppStyleSheetGate::release();
        qApp->setStyleSheet(_previousSheet);
    }

    QString _previousSheet;
};

bool polishedAgainstTheSheet(const QWidget *widget)
{
    return QByteArray(widget->style()->metaObject()->className()) == "QStyleSheetStyle";
}

// While the main window shows only widgets no rule names, the sheet waits
// and they are polished by the plain style; the first widget a rule names,
// or any other window, gets the sheet before its own polish, so it is
// never seen without it; release sets it at the latest, once.
TEST_F(AppStyleSheetGateTest, TheSheetWaitsOnlyWhileNothingItStylesIsShown)
{
    using Make = std::function<QWidget *(QMainWindow &)>;
    auto inside = [](auto make) {
        return Make([make](QMainWindow &window) {
            QWidget *widget = make(window.centralWidget());
            window.centralWidget()->layout()->addWidget(widget);
            return widget;
        });
    };
    const struct {
        const char *what;
        Make make;
        bool applies;
    } cases[] = {
        {"label", inside([](QWidget *p) { return new QLabel(QStringLiteral("Орванта"), p); }), false},
        {"tool button", inside([](QWidget *p) { return new QToolButton(p); }), false},
        {"progress bar", inside([](QWidget *p) { return new QProgressBar(p); }), false},
        {"push button", inside([](QWidget *p) { return new QPushButton(QStringLiteral("Выход"), p); }), true},
        {"line edit", inside([](QWidget *p) { return new QLineEdit(p); }), true},
        {"text button", inside([](QWidget *p) {
             auto *button = new QToolButton(p);
             button->setProperty("orvantaTextButton", true);
             return button;
         }),
         true},
        {"dialog", [](QMainWindow &window) { return new QDialog(&window); }, true},
        {"menu", [](QMainWindow &window) { return new QMenu(&window); }, true},
        {"another window", [](QMainWindow &) { return new QWidget(); }, true},
    };
    for (const auto &c : cases) {
        qApp->setStyleSheet(QString());
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        new QVBoxLayout(window.centralWidget());
        AppStyleSheetGate::install(*qApp, &window);
        window.show();
        EXPECT_TRUE(AppStyleSheetGate::isHolding()) << c.what;
        EXPECT_TRUE(qApp->styleSheet().isEmpty()) << c.what;
        QWidget *widget = c.make(window);
        widget->show();
        EXPECT_EQ(!qApp->styleSheet().isEmpty(), c.applies) << c.what;
        EXPECT_EQ(polishedAgainstTheSheet(widget), c.applies) << c.what;
        EXPECT_EQ(AppStyleSheetGate::isHolding(), !c.applies) << c.what;
        AppStyleSheetGate::release();
        EXPECT_FALSE(AppStyleSheetGate::isHolding()) << c.what;
        EXPECT_EQ(qApp->styleSheet(), appTheme().styleSheet) << c.what;
        // What was polished before is polished again, against the sheet.
        EXPECT_TRUE(polishedAgainstTheSheet(widget)) << c.what;
        if (!widget->parent())
            delete widget;
    }
}

// Release without a gate changes nothing; release with one sets the sheet once.
TEST_F(AppStyleSheetGateTest, ReleaseWithoutAGateLeavesTheApplicationAlone)
{
    AppStyleSheetGate::release();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    QMainWindow window;
    AppStyleSheetGate::install(*qApp, &window);
    AppStyleSheetGate::release();
    AppStyleSheetGate::release();
    EXPECT_EQ(qApp->styleSheet(), appTheme().styleSheet);
}

} // namespace
