#include <QApplication>

#include <cstdio>
#include <gtest/gtest.h>

#include "loopback_only_traffic.h"

namespace {

QtMessageHandler previousHandler = nullptr;

// A font scaled from a size it does not have (a pixel-sized font has no
// point size) is a fault of ours that Qt only reports as a warning: the
// test in which it happens fails.
void failOnOwnFontFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("QFont::setPointSize")))
        ADD_FAILURE() << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

// Widget tests run with QT_QPA_PLATFORM=offscreen (set by CTest and test.sh).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    keepTestTrafficOnLoopback();
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(failOnOwnFontFaults);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
