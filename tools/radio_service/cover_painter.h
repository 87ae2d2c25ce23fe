#pragma once

// Cover pictures for the demo catalogue, drawn with Qt: a coloured record
// sleeve that shows the song's title and artist.

#include <memory>
#include <optional>
#include <string>

#include "tools/radio_service/demo_catalogue.h"

class QGuiApplication;

namespace radio {

inline constexpr int k_cover_size = 300; // pixels, square

// Makes sure a QGuiApplication exists while it lives, which Qt needs to draw
// text: when the process has none, it creates one on the offscreen platform
// and destroys it again at the end of its scope. Create it on the thread that
// would own the application (normally the main thread).
class GuiApplicationScope {
public:
    GuiApplicationScope();
    ~GuiApplicationScope();
    GuiApplicationScope(GuiApplicationScope const&) = delete;
    GuiApplicationScope& operator=(GuiApplicationScope const&) = delete;

    // False when the process already runs a non-GUI QCoreApplication, with
    // which no text can be drawn.
    bool can_paint_text() const { return m_can_paint_text; }

private:
    int m_argument_count = 3;
    char* m_arguments[4] = {};
    std::unique_ptr<QGuiApplication> m_own_application;
    bool m_can_paint_text = false;
};

// The cover of `song` as JPEG bytes, k_cover_size pixels square, or nullopt
// when Qt cannot encode JPEG. Needs a GuiApplicationScope (or an application
// of the caller's) alive on some thread.
std::optional<std::string> paint_cover(DemoSong const& song);

} // namespace radio
