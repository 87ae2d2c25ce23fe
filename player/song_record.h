#pragma once

// One song of a playlist reply, and the list of them.

#include "platform/runtime/types.h"

namespace player {

struct SongRecord {
    runtime::Text url;         // the audio stream's URL
    runtime::Text picture;     // the cover picture's URL
    runtime::Text title;
    runtime::Text public_time;
    runtime::Text artist;
    runtime::Text albumtitle;
    runtime::Text company;
    runtime::Text sid;         // the service's song id
    runtime::Text like;        // the service's liked flag; only "0" is looked at

    bool operator==(SongRecord const&) const = default;
};

// The songs of the last playlist reply, in reply order; 1-based.
using SongList = runtime::Array<SongRecord>;

}
