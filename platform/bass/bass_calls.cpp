#include "platform/bass/bass_calls.h"

// The only name the shared library exports; everything else stays inside it,
// so that its own calls never reach a program's binding of the same names.
extern "C" __attribute__((visibility("default"))) bass::BassCalls const* bass_library_calls()
{
    using namespace bass;
    static BassCalls const calls {
        prepare_in_background,
        BASS_GetVersion,
        BASS_ErrorGetCode,
        BASS_Init,
        BASS_Free,
        BASS_StreamCreateURL,
        BASS_StreamFree,
        BASS_ChannelSetSync,
        BASS_ChannelRemoveSync,
        BASS_ChannelPlay,
        BASS_ChannelPause,
        BASS_ChannelStop,
        BASS_ChannelGetPosition,
        BASS_ChannelGetLength,
        BASS_ChannelBytes2Seconds,
    };
    return &calls;
}
