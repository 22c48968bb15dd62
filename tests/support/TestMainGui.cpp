/*
 * Runs a program's GoogleTest cases inside one QApplication, which widgets need.
 */
#include "LabOnlyInterfaces.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Widget tests draw nowhere unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin here, so the variable must be set before this line.
    QApplication app(argc, argv);
    tarvek::testsupport::installLabOnlyInterfaces();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
