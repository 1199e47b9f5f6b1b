#include <QCoreApplication>
#include <gtest/gtest.h>

#include "loopback_only_traffic.h"

// Core tests get an event loop object so that code using Qt timers, threads
// and futures behaves as in the program.
int main(int argc, char **argv)
{
    keepTestTrafficOnLoopback();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
