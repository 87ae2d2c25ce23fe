#include "platform/runtime_window/application.h"

#include "platform/runtime/process_memory.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/runtime/fatal_error.h"
#include "platform/runtime_window/loaded_window.h"
#include "platform/runtime_window/message_box.h"
#include "platform/runtime_window/program_data.h"
#include "platform/runtime_window/window_loader.h"
#include "platform/runtime_window/window_thread.h"

namespace runtime {

namespace {

// The loop of run_message_loop while it runs. Its own loop, not the
// application's: QCoreApplication::exit outside a loop would leave a quit
// pending that ends the next modal box at once.
QEventLoop* g_message_loop = nullptr;

std::mutex g_cleanup_mutex;
std::function<void()> g_cleanup_routine;

std::function<void()> take_cleanup_routine()
{
    std::lock_guard lock(g_cleanup_mutex);
    return std::exchange(g_cleanup_routine, nullptr);
}

void enter_program_directory()
{
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        std::filesystem::current_path(program.parent_path(), error);
}

void create_application()
{
    if (QCoreApplication::instance())
        return;
    static char program_name[] = "lantong_fm";
    static char* fallback_argv[] = { program_name, nullptr };
    static int fallback_argc = 1;
    bool const given = program_argc() > 0 && program_argv();
    auto* application = given ? new QApplication(program_argc(), program_argv())
                              : new QApplication(fallback_argc, fallback_argv);
    // Never deleted: the runtime's end leaves the process without running
    // destructors. The runtime ends its loop itself, when its last loaded
    // window is gone; a closed message box must not end it.
    application->setQuitOnLastWindowClosed(false);
}

[[noreturn]] void end_program(int code)
{
    destroy_all_windows();
    if (auto routine = take_cleanup_routine())
        routine();
    std::fflush(nullptr);
    // No static destructors while other threads may still run.
    std::_Exit(code);
}

}

void start_runtime(int argc, char** argv, std::vector<WindowDesign> designs)
{
    keep_large_blocks_for_reuse();
    store_program_data(argc, argv, std::move(designs));
}

void init_runtime()
{
    enter_program_directory();
    create_application();
    set_runtime_error_presenter([](std::string const& box_text) { show_message_box(box_text, MB_ICONERROR, "错误"); });
    set_runtime_error_hook([] { take_cleanup_routine(); });
    if (!load_design_resources())
        fail_runtime_error("载入窗口模板数据段出错!");
}

void set_cleanup_routine(std::function<void()> routine)
{
    std::lock_guard lock(g_cleanup_mutex);
    g_cleanup_routine = std::move(routine);
}

void run_message_loop()
{
    if (!any_window_loaded())
        return;
    QEventLoop loop;
    g_message_loop = &loop;
    loop.exec();
    g_message_loop = nullptr;
}

void end_message_loop()
{
    if (g_message_loop)
        g_message_loop->quit();
}

void exit_program(int code)
{
    if (on_window_thread())
        end_program(code);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [code] { end_program(code); }, Qt::QueuedConnection);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

}
