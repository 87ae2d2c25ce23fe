#pragma once

// The stream and cover files of the demo catalogue, made in memory.

#include <map>
#include <memory>
#include <string>

namespace radio {

struct SongMedia {
    std::string mp3;   // the song's stream
    std::string cover; // its cover picture, JPEG
};

struct DemoMedia {
    std::map<std::string, SongMedia> by_sid; // every song of demo_catalogue()
};

struct DemoMediaResult {
    std::shared_ptr<DemoMedia const> media; // null on failure
    std::string failure;                    // why, when media is null
};

// The MP3 of every song of the demo catalogue, `song_seconds` long, and its
// cover. Made once per process and length and shared afterwards, since every
// service that a test binary starts serves the same files. The covers are
// drawn on the calling thread (see GuiApplicationScope), the songs encoded on
// threads of their own. Any thread may call it.
DemoMediaResult demo_media(double song_seconds);

} // namespace radio
