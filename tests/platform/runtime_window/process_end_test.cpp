// How the process ends: the orderly end with its clean-up, and the fatal
// runtime error with its box. Each case runs in a child process.

#include <QProcess>
#include <gtest/gtest.h>

#include "platform/runtime/fatal_error.h"
#include "platform/runtime_window/message_box.h"
#include "tests/platform/runtime_window/hex_text.h"

namespace {

// exit_code stays -1000 and output stays empty when the child times out or crashes, so such a run
// fails both checks.
struct Ending {
    int exit_code = -1000;
    std::string output;
};

// Runs the child program with the scenario as its one argument, forwarding standard error and
// capturing standard output. A child still running after 30 seconds is killed, and one that does
// not exit normally yields the default Ending.
Ending run_child(char const* scenario)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(CHILD_PROGRAM), { QString::fromLatin1(scenario) });
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    if (child.exitStatus() != QProcess::NormalExit)
        return {};
    return { child.exitCode(), child.readAllStandardOutput().toStdString() };
}

// Rebuilds the line the child's responder prints for the fatal error box: the error-icon flags,
// plus the title and box text as hex digits.
std::string error_box_line(std::string const& failure)
{
    return "box window_thread=1 flags=" + std::to_string(runtime::MB_ICONERROR) + " title=" + hex_text("错误")
        + " text=" + hex_text(runtime::runtime_error_box_text(failure)) + "\n";
}

TEST(ProcessEnd, OrderlyEndRunsTheCleanUpOnceOnTheWindowsThread)
{
    struct Case {
        char const* scenario;
        int exit_code;
        char const* output;
    } const cases[] = {
        { "orderly_exit", 7, "created\ncleanup window_thread=1\n" },
        { "exit_from_thread_in_nested_wait", 3, "created\ncleanup window_thread=1\n" },
        { "loop_ends_then_exit", 0, "created\nloop returned\ncleanup window_thread=1\n" },
    };
    // Each orderly case prints the cleanup line once, on the window thread, even when the exit
    // comes from another thread or after the loop has returned.
    for (auto const& c : cases) {
        Ending ending = run_child(c.scenario);
        EXPECT_EQ(ending.exit_code, c.exit_code) << c.scenario;
        EXPECT_EQ(ending.output, c.output) << c.scenario;
    }
}

TEST(ProcessEnd, FatalErrorShowsTheErrorBoxAndEndsWithoutTheCleanUp)
{
    struct Case {
        char const* scenario;
        std::string output;
    } const cases[] = {
        { "fatal_error", "created\n" + error_box_line("数组成员引用下标超出定义范围") },
        { "fatal_error_from_thread",
            "created\n" + error_box_line("无法找到指定DLL库文件“bass.dll”中的输出命令“BASS_Init”") },
        { "gone_window", "created\n" + error_box_line("未载入欲访问窗口组件所在的窗口") },
        { "missing_start_window", error_box_line("载入启动窗口失败") },
        { "unreadable_design", error_box_line("载入窗口模板数据段出错!") },
    };
    // Every fatal case exits with 255 and prints no cleanup line. The last two fail while loading
    // the window, so created is never reported.
    for (auto const& c : cases) {
        Ending ending = run_child(c.scenario);
        EXPECT_EQ(ending.exit_code, 255) << c.scenario;
        EXPECT_EQ(ending.output, c.output) << c.scenario;
    }
    // The box's text, byte for byte.
    EXPECT_EQ(runtime::runtime_error_box_text("载入启动窗口失败"), "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
}

}
