// The audio library's calls as a program makes them. The library itself
// (GStreamer, its plugins and the streams over them) is a shared library of
// its own that the program opens once it runs: loaded with the program,
// GStreamer's dozen libraries would stand before main, while the program
// needs them only for its first stream. prepare_in_background opens it on a
// thread of its own, or else the first call does, and the calls are bound by
// name then. A library that cannot be opened, or that lacks its calls, is the
// runtime's fatal error at the first call that needs it, as for any library
// bound by name.

#include "platform/bass/bass.h"

#include <dlfcn.h>

#include <string>
#include <string_view>

#include "platform/bass/background_work.h"
#include "platform/bass/bass_calls.h"
#include "platform/runtime/fatal_error.h"

namespace bass {

namespace {

// Where the build put the library.
constexpr char const* k_library_path = BASS_LIBRARY_PATH;

BassCalls const* open_library()
{
    // Never closed: the library's threads may run until the process ends.
    void* library = dlopen(k_library_path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto* calls = reinterpret_cast<BassCallsFunction*>(dlsym(library, k_calls_symbol));
    return calls ? calls() : nullptr;
}

std::shared_future<BassCalls const*> const& opening()
{
    static std::shared_future<BassCalls const*> const started = start_in_background([] {
        BassCalls const* calls = open_library();
        if (calls)
            calls->prepare();
        return calls;
    });
    return started;
}

// The library's calls, for a call of `function`.
BassCalls const& library(char const* function)
{
    BassCalls const* calls = opening().get();
    if (!calls) {
        std::string_view const path = k_library_path;
        std::string const file(path.substr(path.rfind('/') + 1));
        runtime::fail_runtime_error("无法找到指定DLL库文件“" + file + "”中的输出命令“" + function + "”");
    }
    return *calls;
}

}

void prepare_in_background()
{
    opening();
}

DWORD BASS_GetVersion()
{
    return library("BASS_GetVersion").get_version();
}

int BASS_ErrorGetCode()
{
    return library("BASS_ErrorGetCode").error_get_code();
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, std::uintptr_t win, void const* clsid)
{
    return library("BASS_Init").init(device, freq, flags, win, clsid);
}

BOOL BASS_Free()
{
    return library("BASS_Free").free();
}

HSTREAM BASS_StreamCreateURL(char const* url, DWORD offset, DWORD flags, DOWNLOADPROC* download_proc, void* user)
{
    return library("BASS_StreamCreateURL").stream_create_url(url, offset, flags, download_proc, user);
}

BOOL BASS_StreamFree(HSTREAM handle)
{
    return library("BASS_StreamFree").stream_free(handle);
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user)
{
    return library("BASS_ChannelSetSync").channel_set_sync(handle, type, param, proc, user);
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
{
    return library("BASS_ChannelRemoveSync").channel_remove_sync(handle, sync);
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    return library("BASS_ChannelPlay").channel_play(handle, restart);
}

BOOL BASS_ChannelPause(DWORD handle)
{
    return library("BASS_ChannelPause").channel_pause(handle);
}

BOOL BASS_ChannelStop(DWORD handle)
{
    return library("BASS_ChannelStop").channel_stop(handle);
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode)
{
    return library("BASS_ChannelGetPosition").channel_get_position(handle, mode);
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode)
{
    return library("BASS_ChannelGetLength").channel_get_length(handle, mode);
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD position)
{
    return library("BASS_ChannelBytes2Seconds").channel_bytes_to_seconds(handle, position);
}

}
