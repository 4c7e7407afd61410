#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "app/URegisterAll.h"

// Test entry: no test needs a display; window tests use the offscreen platform.
// Every class is registered first, as the program does at start-up.
int main(int argc, char** argv) {
    RegisterAll();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
