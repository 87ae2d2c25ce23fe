/*
 * Shows the runtime's message boxes on the window's thread. show_message_box copies the installed
 * responder under a lock, then runs either that responder or show_real_box there while the caller
 * waits. show_real_box maps the low four bits of the flags to Qt buttons paired with result codes
 * and the next four bits to an icon, then turns the pressed button back into its code; without a
 * QApplication it writes the title and text to standard error instead.
 */
#include "platform/runtime_window/message_box.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

#include <mutex>

#include "platform/runtime_window/window_thread.h"
#include "platform/ui_kit/qt_text.h"

namespace runtime {

namespace {

std::mutex g_mutex;
MessageBoxResponder g_responder;

// Pairs a Qt standard button with the result code returned when that button closes the box.
struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonChoice> buttons_of(int flags)
{
    // Only the low four bits pick the buttons; a value without a case, such as 6, falls back to
    // one OK button.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        return { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
    case MB_ABORTRETRYIGNORE:
        return { { QMessageBox::Abort, IDABORT }, { QMessageBox::Retry, IDRETRY }, { QMessageBox::Ignore, IDIGNORE } };
    case MB_YESNOCANCEL:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO }, { QMessageBox::Cancel, IDCANCEL } };
    case MB_YESNO:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
    case MB_RETRYCANCEL:
        return { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } };
    default:
        return { { QMessageBox::Ok, IDOK } };
    }
}

QMessageBox::Icon icon_of(int flags)
{
    // Bits 4 to 7 pick the icon: 0x30 gives Warning, while a value without a case, such as 0x50,
    // shows no icon.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A message box whose Ctrl+C puts its title, text and buttons on the
// clipboard, framed by dashed lines, as the desktop's own boxes do.
class MessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!event->matches(QKeySequence::Copy)) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        QString const rule = QStringLiteral("---------------------------\n");
        QStringList button_texts;
        for (auto* button : buttons())
            button_texts << button->text().remove(QLatin1Char('&'));
        QGuiApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule + text()
            + QLatin1Char('\n') + rule + button_texts.join(QLatin1String("   ")) + QLatin1Char('\n') + rule);
    }
};

int show_real_box(MessageBoxRequest const& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No window thread yet: the box's text goes to standard error.
        Text line = request.title + " " + request.text + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        // The last button is the answer, as if the box had been closed: OK for MB_OK, Cancel for
        // MB_YESNOCANCEL, No for MB_YESNO.
        return buttons_of(request.flags).back().result;
    }
    MessageBox box(icon_of(request.flags), ui_kit::to_qstring(request.title), ui_kit::to_qstring(request.text));
    box.setWindowModality(Qt::ApplicationModal);
    auto const choices = buttons_of(request.flags);
    QMessageBox::StandardButtons buttons;
    for (auto const& choice : choices)
        buttons |= choice.button;
    box.setStandardButtons(buttons);
    // Closing the box by its frame counts as its last button, as Cancel or OK would.
    box.setEscapeButton(choices.back().button);
    auto const pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (auto const& choice : choices) {
        if (choice.button == pressed)
            return choice.result;
    }
    // Any other return value counts as the last button too.
    return choices.back().result;
}

}

int show_message_box(Text const& text, int flags, std::optional<Text> const& title)
{
    MessageBoxRequest request { text, flags, title ? *title : Text(k_default_box_title) };
    MessageBoxResponder responder;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock and called without it, so a responder replaced meanwhile does not
        // change this box and the lock is not held while the box is open.
        responder = g_responder;
    }
    int result = 0;
    // Capturing by reference holds because the caller waits until the lambda has run on the
    // window's thread.
    run_on_window_thread([&] { result = responder ? responder(request) : show_real_box(request); });
    return result;
}

void set_message_box_responder(MessageBoxResponder responder)
{
    std::lock_guard lock(g_mutex);
    g_responder = std::move(responder);
}

}
