#pragma once

// How the audio library's shared library hands out its calls: the one name
// that a program looks up in it, bass_library_calls, gives all of them.
// Shared by the library (bass_calls.cpp) and the programs' binding
// (bass_binding.cpp).

#include "platform/bass/bass.h"

namespace bass {

struct BassCalls {
    decltype(&bass::prepare_in_background) prepare;
    decltype(&BASS_GetVersion) get_version;
    decltype(&BASS_ErrorGetCode) error_get_code;
    decltype(&BASS_Init) init;
    decltype(&BASS_Free) free;
    decltype(&BASS_StreamCreateURL) stream_create_url;
    decltype(&BASS_StreamFree) stream_free;
    decltype(&BASS_ChannelSetSync) channel_set_sync;
    decltype(&BASS_ChannelRemoveSync) channel_remove_sync;
    decltype(&BASS_ChannelPlay) channel_play;
    decltype(&BASS_ChannelPause) channel_pause;
    decltype(&BASS_ChannelStop) channel_stop;
    decltype(&BASS_ChannelGetPosition) channel_get_position;
    decltype(&BASS_ChannelGetLength) channel_get_length;
    decltype(&BASS_ChannelBytes2Seconds) channel_bytes_to_seconds;
};

// The name under which the shared library exports its table.
constexpr char const* k_calls_symbol = "bass_library_calls";

using BassCallsFunction = BassCalls const*();

}
