#pragma once

// The one QApplication of the kit's tests. Never deleted: it must outlive
// every widget, the static ones included, and Qt's own statics are gone by
// the time a static QApplication would be destroyed.

#include <QApplication>

inline QApplication& kit_application()
{
    static int argc = 1;
    static char name[] = "ui_kit_test";
    static char* argv[] = { name, nullptr };
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}
