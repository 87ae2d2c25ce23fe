#pragma once

// What the stand-in radio service decides: which songs a reply holds, and
// what it remembers of the listener's taste during one run.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/radio_service/demo_catalogue.h"

namespace radio {

class RadioStation {
public:
    // songs_per_list below 1 counts as 1.
    RadioStation(std::vector<DemoSong> catalogue, int songs_per_list);

    // True for the six report types of the playlist request: "n" (new list),
    // "s" (skip), "p" (further list), "r" (like), "u" (unlike), "b" (trash).
    static bool is_report_type(std::string_view type);

    // Records one report about the song `sid` and returns the songs of the
    // reply, each with its current liked flag. "r" marks the song as liked,
    // "u" as not liked, "b" trashes it: a trashed song is never served again.
    // Lists go round the catalogue in order, each taking up where the last one
    // ended, with at most songs_per_list distinct songs; an unknown sid is
    // recorded for nothing. Once every song is trashed, lists are empty.
    std::vector<DemoSong> answer(std::string_view type, std::string_view sid);

private:
    DemoSong* find_song(std::string_view sid);

    std::vector<DemoSong> m_catalogue; // the liked flags follow the reports
    std::set<std::string, std::less<>> m_trashed;
    std::size_t m_next_song = 0;       // where the next list begins
    int m_songs_per_list = 1;
};

} // namespace radio
