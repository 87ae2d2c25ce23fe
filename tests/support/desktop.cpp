/*
 * Drives a virtual X display from the outside. start spawns Xvfb and reads the display number it
 * picks, and every later query or input is a short command run with DISPLAY set to that display.
 * Window lookups repeat xdotool search every 50 ms through wait_until until they succeed or time
 * out. The message box helpers press Ctrl+C in the box, read the copy from the clipboard with
 * xclip, parse the parts between the dash rules, then press Return.
 */
#include "tests/support/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "tests/support/wait_until.h"

namespace test_support {

namespace {

// Between two looks at the screen: each runs a program.
constexpr auto k_poll_interval = 50ms;

// Blank lines and the final newline leave no entries, so command output with no matches gives an
// empty list.
std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

}

std::optional<Desktop> Desktop::start(int width, int height)
{
    // Xvfb picks a free display itself and writes its number to -displayfd.
    int pipe_fds[2];
    // The pipe is made without close-on-exec, so Xvfb inherits the write end under the number
    // passed to -displayfd.
    if (pipe(pipe_fds) != 0)
        return std::nullopt;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    auto server = ChildProcess::start({ "Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", screen,
        "-nolisten", "tcp", "-noreset" });
    // Closing the parent's write end means a read sees end of file if Xvfb exits without writing a
    // number.
    close(pipe_fds[1]);
    if (!server) {
        close(pipe_fds[0]);
        return std::nullopt;
    }
    std::string number;
    pollfd descriptor { pipe_fds[0], POLLIN, 0 };
    char buffer[16];
    // Each wait allows up to 10 seconds, and reading stops at the first newline.
    while (poll(&descriptor, 1, 10000) > 0) {
        ssize_t count = read(pipe_fds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        number.append(buffer, count);
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(pipe_fds[0]);
    // Trailing newlines and spaces are trimmed: "99\n" becomes ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    // Returning here destroys `server`, which stops the Xvfb that gave no number.
    if (number.empty())
        return std::nullopt;
    return Desktop(std::move(*server), ":" + number);
}

CommandResult Desktop::run(std::vector<std::string> argv) const
{
    return run_command(argv, { { "DISPLAY", m_display } });
}

std::map<std::string, std::string> Desktop::client_environment() const
{
    return { { "DISPLAY", m_display }, { "QT_QPA_PLATFORM", "xcb" }, { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session-bus" } };
}

std::vector<std::string> Desktop::visible_windows(std::string const& title, std::optional<pid_t> pid) const
{
    std::vector<std::string> argv { "xdotool", "search", "--onlyvisible" };
    if (pid) {
        // Without --all, xdotool takes the windows that meet either condition.
        argv.push_back("--all");
        argv.push_back("--pid");
        argv.push_back(std::to_string(*pid));
    }
    argv.push_back("--name");
    argv.push_back(title);
    // xdotool prints one window id per line; its exit code is not checked, so a search with no
    // match gives an empty list.
    return lines_of(run(argv).output);
}

std::optional<std::string> Desktop::wait_for_window(std::string const& title, std::chrono::milliseconds limit,
    std::optional<pid_t> pid) const
{
    std::optional<std::string> found;
    wait_until([&] {
        auto windows = visible_windows(title, pid);
        if (!windows.empty())
            found = windows.back();
        return found.has_value();
    }, limit, k_poll_interval);
    return found;
}

bool Desktop::wait_for_no_window(std::string const& title, std::chrono::milliseconds limit) const
{
    return wait_until([&] { return visible_windows(title).empty(); }, limit, k_poll_interval);
}

std::string Desktop::window_name(std::string const& window) const
{
    auto output = run({ "xdotool", "getwindowname", window }).output;
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

std::optional<WindowGeometry> Desktop::window_geometry(std::string const& window) const
{
    // --shell prints WINDOW=, X=, Y=, WIDTH=, HEIGHT=, SCREEN= lines.
    auto result = run({ "xdotool", "getwindowgeometry", "--shell", window });
    if (result.exit_code != 0)
        return std::nullopt;
    WindowGeometry geometry;
    for (auto const& line : lines_of(result.output)) {
        auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        auto key = line.substr(0, equals);
        // atoi gives 0 for text that is not a number. Other keys are ignored, and a key that is
        // missing leaves its field at 0.
        int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            geometry.x = value;
        else if (key == "Y")
            geometry.y = value;
        else if (key == "WIDTH")
            geometry.width = value;
        else if (key == "HEIGHT")
            geometry.height = value;
    }
    return geometry;
}

void Desktop::mouse_move(int x, int y) const { run({ "xdotool", "mousemove", std::to_string(x), std::to_string(y) }); }

void Desktop::mouse_down() const { run({ "xdotool", "mousedown", "1" }); }

void Desktop::mouse_up() const { run({ "xdotool", "mouseup", "1" }); }

void Desktop::click(int x, int y) const
{
    mouse_move(x, y);
    std::this_thread::sleep_for(30ms);
    run({ "xdotool", "click", "1" });
}

void Desktop::key(std::string const& window, std::string const& keys) const
{
    // --sync waits until the focus has actually moved, so the keys go to `window`.
    run({ "xdotool", "windowfocus", "--sync", window });
    run({ "xdotool", "key", keys });
}

std::string Desktop::clipboard_text() const
{
    auto result = run({ "xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING" });
    // A failing xclip, for example when the clipboard has no owner, gives an empty string.
    return result.exit_code == 0 ? result.output : std::string();
}

QImage Desktop::screenshot() const
{
    auto result = run({ "import", "-window", "root", "png:-" });
    QImage image;
    // Data that is not a PNG, such as empty output when import fails, leaves a null image.
    image.loadFromData(reinterpret_cast<uchar const*>(result.output.data()), static_cast<int>(result.output.size()),
        "PNG");
    return image;
}

std::string read_and_close_message_box(Desktop const& desktop, std::string const& window)
{
    std::string text;
    // Up to 20 copies 50 ms apart, stopping at the first non-empty clipboard, even when that text
    // was already there before.
    for (int attempt = 0; attempt < 20 && text.empty(); ++attempt) {
        desktop.key(window, "ctrl+c");
        std::this_thread::sleep_for(50ms);
        text = desktop.clipboard_text();
    }
    desktop.key(window, "Return");
    return text;
}

std::optional<MessageBoxText> parse_copied_message_box(std::string const& copied)
{
    // A rule is a line of dashes; the parts lie between the rules.
    std::vector<std::string> parts;
    std::string part;
    bool inside = false;
    std::istringstream stream(copied);
    // For example, "---\nTitle\n---\nText\n---\nOK\n---" gives the parts Title, Text and OK. Lines
    // before the first rule are dropped, and a part counts only once a rule closes it.
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A rule is a line of at least three characters that are all dashes.
        bool const rule = line.size() >= 3 && line.find_first_not_of('-') == std::string::npos;
        if (rule) {
            if (inside)
                parts.push_back(part);
            part.clear();
            inside = true;
        } else if (inside) {
            // Lines of a multi-line part are joined with "\n", after any "\r" from CRLF text has
            // been removed.
            part += part.empty() ? line : "\n" + line;
        }
    }
    if (parts.size() < 3)
        return std::nullopt;
    return MessageBoxText { parts[0], parts[1] };
}

std::optional<MessageBoxText> answer_message_box(Desktop const& desktop, std::string const& title, pid_t pid,
    std::chrono::milliseconds limit)
{
    auto const window = desktop.wait_for_window(title, limit, pid);
    if (!window)
        return std::nullopt;
    // The window's literal name is needed because `title` is a regular expression and cannot be
    // compared with the parsed title.
    std::string const box_title = desktop.window_name(*window);
    // The clipboard may still hold an earlier box's copy: a copy counts once
    // it names this box's title, and, if it reads as before, only after the
    // box has had time to answer.
    std::string const before = desktop.clipboard_text();
    std::optional<MessageBoxText> read;
    for (int attempt = 0; attempt < 20 && !read; ++attempt) {
        desktop.key(*window, "ctrl+c");
        std::this_thread::sleep_for(50ms);
        std::string const copied = desktop.clipboard_text();
        auto parsed = parse_copied_message_box(copied);
        // A copy needs this box's title, and it must either differ from what the clipboard held
        // before or come on the sixth attempt or later. A copy identical to an earlier box's is
        // therefore accepted only after five attempts have given this box time to copy.
        if (parsed && parsed->title == box_title && (copied != before || attempt >= 5))
            read = parsed;
    }
    desktop.key(*window, "Return");
    // Waits for this window id to go, not for every window matching the title.
    bool const gone = wait_until([&] {
        auto const windows = desktop.visible_windows(title, pid);
        return std::find(windows.begin(), windows.end(), *window) == windows.end();
    }, limit, k_poll_interval);
    // A box that stays open discards what was read.
    return gone ? read : std::nullopt;
}

}
