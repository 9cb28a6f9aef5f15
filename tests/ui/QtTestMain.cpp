// Test main for widget tests: one QApplication, headless unless a display is
// asked for, with the main thread serving the jobs' synchronised calls.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings and the documents folder of the tests' own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toLocal8Bit());
    QDir(home.path()).mkpath("config");
    QDir(home.path()).mkpath("Documents");
    QFile dirs(QDir(home.path()).filePath("config/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QDir(home.path()).filePath("Documents").toLocal8Bit() + "\"\n");
    dirs.close();
    QApplication app(argc, argv);
    TApplication application;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
