#pragma once

// The one QApplication of the kit's tests. Never deleted: it must outlive
// every widget, the static ones included, and Qt's own statics are gone by
// the time a static QApplication would be destroyed.

#include <QApplication>

#include "tests/support/program_arguments.h"

inline QApplication& kit_application()
{
    static test_support::ProgramArguments arguments({ "ui_kit_test" });
    static QApplication* application = new QApplication(arguments.count(), arguments.values());
    return *application;
}
