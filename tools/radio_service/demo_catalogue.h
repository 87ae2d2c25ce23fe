#pragma once

// The songs that the stand-in radio service plays: a fixed demo catalogue.

#include <string>
#include <vector>

namespace radio {

// One song of the catalogue. Every text is UTF-8 and holds no comma, brace,
// colon, double quote or backslash: the player cuts a song object at commas
// and drops quotes and backslashes, so such a character would cut a value.
struct DemoSong {
    std::string sid;         // the service's song id, a decimal number
    std::string title;
    std::string artist;
    std::string albumtitle;
    std::string company;
    std::string public_time; // year of publication
    bool liked = false;      // the liked flag the service starts with
    int tune_number = 0;     // chooses the melody and the cover's colours
};

// The demo catalogue: ten songs, Chinese and Latin names mixed, in the order
// in which the service serves them. The same every call.
std::vector<DemoSong> demo_catalogue();

} // namespace radio
