// Entry point of every program test: one offscreen QApplication in the program's language and a
// temporary settings store for the whole run, then GoogleTest.
#include "platform/dialogs/language.h"
#include "tests/support/TempSettingsStore.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Widgets are made in the program's locale, as the program makes them.
    dialogs::useProgramLanguage();
    // No test ever touches the user's own settings; tests that need a clean store make their own.
    TempSettingsStore store;
    return RUN_ALL_TESTS();
}
