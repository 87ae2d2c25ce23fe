#pragma once

// The body of a playlist reply, written as a JSON encoder writes it.

#include <string>
#include <string_view>
#include <vector>

#include "tools/radio_service/demo_catalogue.h"

namespace radio {

// `text` (UTF-8) as a JSON string with its quotes. Quotes, backslashes and
// slashes are escaped ("http:\/\/..."), control characters as \u00XX, and
// every other character stays as it is, UTF-8.
std::string json_string(std::string_view text);

// The stream and cover URLs of a song on the service at `base_url`
// ("http://127.0.0.1:8765", no slash at the end).
std::string song_stream_url(std::string const& base_url, DemoSong const& song);
std::string song_cover_url(std::string const& base_url, DemoSong const& song);

// {"r":0,"song":[...]}: one object per song with the members the player
// reads ("picture", "url", "albumtitle", "title", "artist", "company",
// "public_time", "sid", "like") and two it ignores ("length", "kbps"), whose
// names contain none of the nine.
std::string playlist_reply(std::vector<DemoSong> const& songs, std::string const& base_url, int song_seconds);

} // namespace radio
