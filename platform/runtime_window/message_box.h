#pragma once

// The runtime's message box: modal, without owner window.

#include <functional>
#include <optional>

#include "platform/runtime/types.h"

namespace runtime {

// Buttons (the low four bits of the flags) and icons.
constexpr int MB_OK = 0x00;
constexpr int MB_OKCANCEL = 0x01;
constexpr int MB_ABORTRETRYIGNORE = 0x02;
constexpr int MB_YESNOCANCEL = 0x03;
constexpr int MB_YESNO = 0x04;
constexpr int MB_RETRYCANCEL = 0x05;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;

// The button that closed the box.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The title of a box shown without one.
inline constexpr char k_default_box_title[] = "信息：";

// Shows `text` in a modal box without owner and returns the button that
// closed it, when the user has closed it. `flags` 0 is one OK button. Without
// `title` the title is "信息：". Any thread: the box is shown on the window's
// thread and the caller waits (see window_thread.h).
int show_message_box(Text const& text, int flags = MB_OK, std::optional<Text> const& title = std::nullopt);

struct MessageBoxRequest {
    Text text;
    int flags = MB_OK;
    Text title;
};

// Answers a box instead of the user: gets what the box would show, returns
// the button. Runs where the box would be shown.
using MessageBoxResponder = std::function<int(MessageBoxRequest const& request)>;

// For unattended tests: from now on every box, the runtime's error box
// included, goes to the responder and none is shown. An empty responder
// brings the real boxes back.
void set_message_box_responder(MessageBoxResponder responder);

}
