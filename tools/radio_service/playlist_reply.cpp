/*
 * Builds the JSON body of a playlist reply by string concatenation: json_string escapes every text
 * value, the two URL helpers join the base URL with a song's sid, and playlist_reply wraps one
 * object per song in {"r":0,"song":[...]}.
 */
#include "tools/radio_service/playlist_reply.h"

#include <cstdio>

namespace radio {

std::string json_string(std::string_view text)
{
    std::string json = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '/':
            json += "\\/";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
                json += escape;
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

std::string song_stream_url(std::string const& base_url, DemoSong const& song)
{
    return base_url + "/song/" + song.sid + ".mp3";
}

std::string song_cover_url(std::string const& base_url, DemoSong const& song)
{
    return base_url + "/cover/" + song.sid + ".jpg";
}

std::string playlist_reply(std::vector<DemoSong> const& songs, std::string const& base_url, int song_seconds)
{
    std::string reply = "{\"r\":0,\"song\":[";
    for (std::size_t index = 0; index < songs.size(); ++index) {
        DemoSong const& song = songs[index];
        // The comma goes only between objects, so an empty song vector gives {"r":0,"song":[]}.
        if (index > 0)
            reply += ",";
        // "length" and "like" are bare numbers, while "kbps" is always the quoted string "128"
        // whatever the song.
        reply += "{\"picture\":" + json_string(song_cover_url(base_url, song))
            + ",\"albumtitle\":" + json_string(song.albumtitle)
            + ",\"company\":" + json_string(song.company)
            + ",\"title\":" + json_string(song.title)
            + ",\"artist\":" + json_string(song.artist)
            + ",\"url\":" + json_string(song_stream_url(base_url, song))
            + ",\"public_time\":" + json_string(song.public_time)
            + ",\"sid\":" + json_string(song.sid)
            + ",\"length\":" + std::to_string(song_seconds)
            + ",\"kbps\":\"128\""
            + ",\"like\":" + (song.liked ? "1" : "0") + "}";
    }
    return reply + "]}";
}

} // namespace radio
