#pragma once

// The one QApplication of the kit's tests.

#include <QApplication>

inline QApplication& kit_application()
{
    static int argc = 1;
    static char name[] = "ui_kit_test";
    static char* argv[] = { name, nullptr };
    static QApplication application(argc, argv);
    return application;
}
