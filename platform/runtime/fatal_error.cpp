/*
 * Keeps the process-wide presenter and hook under one mutex and uses both once, when a fatal error
 * ends the program.
 */
#include "platform/runtime/fatal_error.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace runtime {

namespace {

std::mutex g_mutex;
RuntimeErrorPresenter g_presenter;
std::function<void()> g_hook;

}

std::string runtime_error_box_text(std::string const& failure_text, std::optional<int> error_code)
{
    std::string text = "运行时出错!\r\n\r\n错误信息：" + failure_text + "\r\n";
    if (error_code)
        text += "错误码：" + std::to_string(*error_code) + "\r\n";
    return text;
}

void set_runtime_error_presenter(RuntimeErrorPresenter presenter)
{
    std::lock_guard lock(g_mutex);
    g_presenter = std::move(presenter);
}

void set_runtime_error_hook(std::function<void()> hook)
{
    std::lock_guard lock(g_mutex);
    g_hook = std::move(hook);
}

void fail_runtime_error(std::string const& failure_text, std::optional<int> error_code)
{
    RuntimeErrorPresenter presenter;
    std::function<void()> hook;
    {
        std::lock_guard lock(g_mutex);
        // Copies are taken under the lock and called after it is released, so a presenter or hook
        // that sets either one again, or another thread doing so, cannot deadlock on g_mutex.
        presenter = g_presenter;
        hook = g_hook;
    }
    auto box_text = runtime_error_box_text(failure_text, error_code);
    if (presenter) {
        presenter(box_text);
    } else {
        std::fwrite(box_text.data(), 1, box_text.size(), stderr);
        // Flushed by hand because std::_Exit does not flush stdio buffers.
        std::fflush(stderr);
    }
    if (hook)
        hook();
    // No destructors and no atexit work: the program's state may be anything here.
    std::_Exit(-1);
}

}
