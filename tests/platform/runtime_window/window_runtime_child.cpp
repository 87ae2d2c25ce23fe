// A program on the window runtime for the tests in which the process ends:
// runs the scenario named by its one argument and reports on standard output,
// one line per event:
//   box window_thread=<0|1> flags=<n> title=<hex> text=<hex>
//   cleanup window_thread=<0|1>
//   created
//   loop returned

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/runtime/message_pump.h"
#include "platform/runtime_window/application.h"
#include "platform/runtime_window/message_box.h"
#include "platform/runtime_window/unit_access.h"
#include "platform/runtime_window/window_loader.h"
#include "tests/platform/runtime_window/hex_text.h"
#include "tests/platform/runtime_window/test_window_design.h"

namespace {

using namespace runtime;

bool on_the_window_thread()
{
    return QThread::currentThread() == qApp->thread();
}

void report(std::string const& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int report_box(MessageBoxRequest const& request)
{
    report("box window_thread=" + std::to_string(on_the_window_thread()) + " flags=" + std::to_string(request.flags)
        + " title=" + hex_text(request.title) + " text=" + hex_text(request.text));
    return IDOK;
}

void sleep_milliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A thread that never ends of itself: the end of the process takes it along.
void start_endless_thread()
{
    std::thread([] {
        for (;;)
            sleep_milliseconds(10);
    }).detach();
}

}

int main(int argc, char** argv)
{
    std::string const scenario = argc > 1 ? argv[1] : "";
    static test_window::Hooks hooks;
    hooks.created = [] { report("created"); };
    std::string const resource = scenario == "unreadable_design" ? "/nonexistent/label text" : "";
    start_runtime(argc, argv, { test_window::design(&hooks, resource) });
    set_message_box_responder(report_box);
    init_runtime();
    set_cleanup_routine([] { report("cleanup window_thread=" + std::to_string(on_the_window_thread())); });

    if (scenario == "missing_start_window") {
        load_start_window(0x52010002);
        return 0;
    }
    load_start_window(test_window::k_window);
    start_endless_thread();

    if (scenario == "orderly_exit") {
        QTimer::singleShot(0, [] { exit_program(7); });
    } else if (scenario == "exit_from_thread_in_nested_wait") {
        QTimer::singleShot(0, [] {
            std::thread([] {
                sleep_milliseconds(50);
                exit_program(3);
            }).detach();
            // A wait that keeps dispatching, as a request's wait does.
            for (;;) {
                pump_pending_messages();
                sleep_milliseconds(1);
            }
        });
    } else if (scenario == "loop_ends_then_exit") {
        QTimer::singleShot(0, [] { destroy_window(test_window::k_window); });
        run_message_loop();
        report("loop returned");
        exit_program(0);
    } else if (scenario == "fatal_error") {
        fail_runtime_error("数组成员引用下标超出定义范围");
    } else if (scenario == "fatal_error_from_thread") {
        std::thread([] { fail_runtime_error("无法找到指定DLL库文件“bass.dll”中的输出命令“BASS_Init”"); }).detach();
    } else if (scenario == "gone_window") {
        destroy_window(test_window::k_window);
        read_unit_property(test_window::k_window, test_window::k_label, ui_kit::k_label_text, -1);
    } else {
        report("unknown scenario");
        return 2;
    }
    run_message_loop();
    report("loop returned");
    return 0;
}
