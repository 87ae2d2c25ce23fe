/*
 * Holds one run's playlist logic: a copy of the catalogue whose liked flags follow the reports,
 * the set of trashed sids, and the index where the next list begins. answer applies one report,
 * then walks round the catalogue from that index.
 */
#include "tools/radio_service/radio_station.h"

#include <algorithm>

namespace radio {

RadioStation::RadioStation(std::vector<DemoSong> catalogue, int songs_per_list)
    : m_catalogue(std::move(catalogue))
    , m_songs_per_list(std::max(1, songs_per_list))
{
}

bool RadioStation::is_report_type(std::string_view type)
{
    return type == "n" || type == "s" || type == "p" || type == "r" || type == "u" || type == "b";
}

DemoSong* RadioStation::find_song(std::string_view sid)
{
    auto found = std::find_if(m_catalogue.begin(), m_catalogue.end(),
        [sid](DemoSong const& song) { return song.sid == sid; });
    return found == m_catalogue.end() ? nullptr : &*found;
}

std::vector<DemoSong> RadioStation::answer(std::string_view type, std::string_view sid)
{
    // Types "n", "s" and "p" change nothing here. A sid not in the catalogue skips the report and
    // still gets a list.
    if (DemoSong* song = find_song(sid)) {
        if (type == "r")
            song->liked = true;
        else if (type == "u")
            song->liked = false;
        else if (type == "b")
            m_trashed.insert(song->sid);
    }

    std::vector<DemoSong> list;
    std::size_t const count = m_catalogue.size();
    std::size_t const first = m_next_song;
    // At most one full round, so a list never repeats a song, and an empty catalogue skips the
    // loop and its modulo. For example, with 5 songs, 3 per list, the next index at 3 and sid 4
    // trashed, the list is 3, 0, 1 and the next list starts at 2.
    for (std::size_t step = 0; step < count && static_cast<int>(list.size()) < m_songs_per_list; ++step) {
        std::size_t const index = (first + step) % count;
        if (m_trashed.contains(m_catalogue[index].sid))
            continue;
        list.push_back(m_catalogue[index]);
        m_next_song = (index + 1) % count;
    }
    return list;
}

} // namespace radio
