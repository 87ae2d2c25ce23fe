#pragma once

// The runtime's fatal error: a failure of the runtime itself (an array index
// out of range, a window that is not loaded) ends the program with exit code
// -1 after a report. The window runtime installs the error box as the report;
// until then the report goes to standard error.

#include <functional>
#include <optional>
#include <string>

namespace runtime {

// The text of the runtime's error box for a failure text and an optional
// error code: "运行时出错!\r\n\r\n错误信息：<text>\r\n", and a code line when
// a code is given.
std::string runtime_error_box_text(std::string const& failure_text, std::optional<int> error_code = std::nullopt);

// Shows the report for the box text and does not end the program itself.
using RuntimeErrorPresenter = std::function<void(std::string const& box_text)>;

// Replaces the report of fatal errors; an empty presenter restores the
// standard-error report. The caller owns nothing after the call.
void set_runtime_error_presenter(RuntimeErrorPresenter presenter);

// Called once, on the failing thread, after the report and just before the
// process ends; the window runtime uses it to withdraw the clean-up routine.
void set_runtime_error_hook(std::function<void()> hook);

// Reports the failure and ends the process with exit code -1. Any thread.
[[noreturn]] void fail_runtime_error(std::string const& failure_text, std::optional<int> error_code = std::nullopt);

}
