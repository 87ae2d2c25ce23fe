#pragma once

// A virtual X display for end-to-end tests, and what a user does on it:
// finding windows by title, reading titles and places, moving the mouse,
// clicking, pressing keys, reading the clipboard and taking screenshots.
// Everything goes through Xvfb, xdotool, xclip and ImageMagick's import.

#include <QImage>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace test_support {

using namespace std::chrono_literals;

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Desktop {
public:
    // Starts Xvfb on a free display number; nothing when it cannot.
    static std::optional<Desktop> start(int width = 1280, int height = 800);

    Desktop(Desktop&&) = default;
    Desktop& operator=(Desktop&&) = default;

    // ":N", for DISPLAY.
    std::string const& display() const { return m_display; }

    // What a program started on this display adds to its environment: the
    // display, Qt's X11 platform, and no session bus. Without a bus address
    // libdbus starts a bus through dbus-launch for every program, forked
    // while the program's threads run; under AddressSanitizer that child can
    // hang before it execs, and the program with it.
    std::map<std::string, std::string> client_environment() const;

    // The ids of the visible windows whose title matches `title` (a regular
    // expression, as xdotool takes it), optionally only those of `pid`.
    std::vector<std::string> visible_windows(std::string const& title, std::optional<pid_t> pid = std::nullopt) const;

    // Waits until a visible window whose title matches appears.
    std::optional<std::string> wait_for_window(std::string const& title, std::chrono::milliseconds limit,
        std::optional<pid_t> pid = std::nullopt) const;

    // Waits until no visible window whose title matches is left.
    bool wait_for_no_window(std::string const& title, std::chrono::milliseconds limit) const;

    std::string window_name(std::string const& window) const;
    std::optional<WindowGeometry> window_geometry(std::string const& window) const;

    void mouse_move(int x, int y) const;
    void mouse_down() const;
    void mouse_up() const;
    void click(int x, int y) const;

    // Gives `window` the keyboard focus and presses `keys` (xdotool's names,
    // e.g. "ctrl+c", "Return").
    void key(std::string const& window, std::string const& keys) const;

    // The clipboard's text (UTF-8); empty when there is none.
    std::string clipboard_text() const;

    // The whole screen.
    QImage screenshot() const;

private:
    Desktop(ChildProcess server, std::string display)
        : m_server(std::move(server))
        , m_display(std::move(display))
    {
    }

    CommandResult run(std::vector<std::string> argv) const;

    ChildProcess m_server;
    std::string m_display;
};

// The text of the message box `window` (title and text, as a message box
// copies them with Ctrl+C), then closes it with Return.
std::string read_and_close_message_box(Desktop const& desktop, std::string const& window);

// What a message box shows.
struct MessageBoxText {
    std::string title;
    std::string text;
};

// The title and text of what a message box copies on Ctrl+C: title, text and
// buttons, each between two rules of dashes. Nothing when the copy has not
// that form.
std::optional<MessageBoxText> parse_copied_message_box(std::string const& copied);

// Waits for a visible window of `pid` whose title matches `title` (a regular
// expression), reads it as a message box, closes it with Return and waits
// until it is gone. Nothing when no such box shows within `limit`, or when it
// cannot be read or closed.
std::optional<MessageBoxText> answer_message_box(Desktop const& desktop, std::string const& title, pid_t pid,
    std::chrono::milliseconds limit);

}
