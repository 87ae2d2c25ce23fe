/*
 * Holds the command line and the window designs from start_runtime. load_design_resources reads
 * each file that a setting names into that setting's value in place, so designs found later by
 * find_window_design carry the bytes instead of a file name.
 */
#include "platform/runtime_window/program_data.h"

#include <QFile>

namespace runtime {

namespace {

int g_argc = 0;
char** g_argv = nullptr;
std::vector<WindowDesign> g_designs;

bool load_resources(std::vector<UnitSetting>& settings)
{
    for (auto& setting : settings) {
        if (setting.resource.empty())
            continue;
        // The resource is used as a file path as given; a relative one resolves against the
        // current directory.
        QFile file(QString::fromStdString(setting.resource));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = file.readAll();
        setting.value = ByteSet(bytes.begin(), bytes.end());
        // Cleared once read, so a second load skips this setting.
        setting.resource.clear();
    }
    return true;
}

}

void store_program_data(int argc, char** argv, std::vector<WindowDesign> designs)
{
    g_argc = argc;
    g_argv = argv;
    g_designs = std::move(designs);
}

int& program_argc()
{
    return g_argc;
}

char** program_argv()
{
    return g_argv;
}

bool load_design_resources()
{
    if (g_designs.empty())
        return false;
    for (auto& design : g_designs) {
        if (!load_resources(design.settings))
            return false;
        for (auto& unit : design.units) {
            if (!load_resources(unit.settings))
                return false;
        }
    }
    return true;
}

WindowDesign const* find_window_design(std::uint32_t window_id)
{
    for (auto const& design : g_designs) {
        if (design.id == window_id)
            return &design;
    }
    return nullptr;
}

}
