#include "platform/bass/bass.h"

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/bass/background_work.h"
#include "platform/bass/early_start_seam.h"
#include "platform/bass/gst_owners.h"
#include "platform/bass/job_thread.h"
#include "platform/bass/output_device.h"
#include "platform/bass/url_stream.h"

namespace bass {

namespace {

thread_local int t_error_code = BASS_OK;

template <typename T>
T fail(int error, T value)
{
    t_error_code = error;
    return value;
}

template <typename T>
T succeed(T value)
{
    t_error_code = BASS_OK;
    return value;
}

constexpr QWORD k_no_bytes = static_cast<QWORD>(-1);

struct Sync {
    DWORD channel;
    DWORD type;
    SYNCPROC* proc;
    void* user;
};

// The library's state between BASS_Init and BASS_Free. The mutex guards every
// field; it is never held while a stream is called or taken down, since a
// stream's streaming threads take it to report an end.
struct Library {
    std::mutex mutex;
    std::optional<OutputDevice> output; // set while the library is started
    std::unique_ptr<JobThread> jobs;
    std::map<HSTREAM, std::shared_ptr<UrlStream>> streams;
    std::map<HSYNC, Sync> syncs;
    DWORD last_stream = 0;
    DWORD last_sync = 0;
};

// Never destroyed: a sync procedure may still run on a job thread that was
// left to finish while the process exits.
Library& library()
{
    static auto* instance = new Library;
    return *instance;
}

// Getting GStreamer ready takes a good share of the program's first tenth
// of a second: its registry, then the plugins and libraries that every
// stream needs. It runs on a thread of its own, started by
// prepare_in_background or else by BASS_Init. BASS_Init waits only for the
// registry: the plugins go on loading while the first list is fetched (a
// stream that comes first loads what it needs itself), and the default output
// is chosen meanwhile on yet another thread, which only the first stream's
// sink waits for.
struct GstreamerStart {
    std::shared_future<bool> initialised; // GStreamer can be used
    std::shared_future<void> done;        // the plugins too; waited for only at exit
};

std::atomic<std::chrono::milliseconds::rep> g_early_start_step_pause { 0 };

void pause_after_step()
{
    if (auto pause = g_early_start_step_pause.load(); pause > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
}

GstreamerStart start_gstreamer()
{
    auto initialised = std::make_shared<std::promise<bool>>();
    GstreamerStart start;
    start.initialised = initialised->get_future().share();
    start.done = start_in_background([initialised] {
        GError* raw = nullptr;
        bool ok = gst_init_check(nullptr, nullptr, &raw);
        ErrorOwner error(raw);
        pause_after_step();
        if (ok) {
            UrlStream::choose_decoders();
            pause_after_step();
            // Before BASS_Init may go on, so that it always finds this
            // choice under way and never starts one of its own beside it.
            OutputDevice::start_choosing_default();
            pause_after_step();
        }
        initialised->set_value(ok);
        if (ok) {
            pause_after_step();
            UrlStream::load_plugins();
        }
    });
    return start;
}

GstreamerStart const& gstreamer_start()
{
    static GstreamerStart const started = start_gstreamer();
    return started;
}

bool gstreamer_started()
{
    auto const& start = gstreamer_start();
    // Without a thread of its own, the start runs here, whole.
    if (start.done.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        start.done.wait();
    return start.initialised.get();
}

// The next handle after `last` that is neither 0 nor in `used`.
template <typename Map>
DWORD next_handle(DWORD& last, Map const& used)
{
    do {
        ++last;
    } while (last == 0 || used.contains(last));
    return last;
}

std::shared_ptr<UrlStream> find_stream(DWORD handle)
{
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    auto found = lib.streams.find(handle);
    return found == lib.streams.end() ? nullptr : found->second;
}

// On the job thread: settles the end and runs the stream's end procedures
// that are still registered, one after another, in the order they were set.
void deliver_end(HSTREAM handle, std::uint64_t play_through)
{
    auto stream = find_stream(handle);
    if (!stream || !stream->settle_end(play_through))
        return;
    auto& lib = library();
    std::vector<HSYNC> ends;
    {
        std::lock_guard lock(lib.mutex);
        for (auto const& [id, sync] : lib.syncs) {
            if (sync.channel == handle && sync.type == BASS_SYNC_END)
                ends.push_back(id);
        }
    }
    for (HSYNC id : ends) {
        Sync sync;
        {
            std::lock_guard lock(lib.mutex);
            auto found = lib.syncs.find(id);
            if (found == lib.syncs.end())
                continue;
            sync = found->second;
        }
        sync.proc(id, handle, 0, sync.user);
    }
}

// On a streaming thread: hands the end over to the job thread.
void post_end(HSTREAM handle, std::uint64_t play_through)
{
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    if (lib.jobs)
        lib.jobs->post([handle, play_through] { deliver_end(handle, play_through); });
}

// Runs `action` (which gives an error code) on the stream: 1, or 0 with the
// error.
template <typename Action>
BOOL act_on_stream(DWORD handle, Action action)
{
    auto stream = find_stream(handle);
    if (!stream)
        return fail(BASS_ERROR_HANDLE, 0);
    if (int error = action(*stream); error != BASS_OK)
        return fail(error, 0);
    return succeed(1);
}

// Asks the stream for a byte count in `mode`: the count, or -1 with the error.
template <typename Question>
QWORD count_bytes(DWORD handle, DWORD mode, Question question)
{
    auto stream = find_stream(handle);
    if (!stream)
        return fail(BASS_ERROR_HANDLE, k_no_bytes);
    if (mode != BASS_POS_BYTE)
        return fail(BASS_ERROR_ILLTYPE, k_no_bytes);
    auto count = question(*stream);
    if (!count.ok())
        return fail(count.error(), k_no_bytes);
    return succeed(count.value());
}

}

void set_early_start_step_pause(std::chrono::milliseconds pause)
{
    g_early_start_step_pause = pause.count();
}

void prepare_in_background()
{
    gstreamer_start();
}

DWORD BASS_GetVersion()
{
    return succeed(BASSVERSION << 16);
}

int BASS_ErrorGetCode()
{
    return t_error_code;
}

BOOL BASS_Init(int device, DWORD, DWORD, std::uintptr_t, void const*)
{
    if (!gstreamer_started())
        return fail(BASS_ERROR_DRIVER, 0);
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    if (lib.output)
        return fail(BASS_ERROR_ALREADY, 0);
    auto output = OutputDevice::choose(device);
    if (!output.ok())
        return fail(output.error(), 0);
    lib.output = std::move(output.value());
    lib.jobs = std::make_unique<JobThread>();
    return succeed(1);
}

BOOL BASS_Free()
{
    auto& lib = library();
    std::map<HSTREAM, std::shared_ptr<UrlStream>> streams;
    std::unique_ptr<JobThread> jobs;
    {
        std::lock_guard lock(lib.mutex);
        if (!lib.output)
            return fail(BASS_ERROR_INIT, 0);
        lib.output.reset();
        lib.syncs.clear();
        streams.swap(lib.streams);
        jobs = std::move(lib.jobs);
    }
    // Streams first: their streaming threads may still post to the job thread.
    streams.clear();
    jobs.reset();
    return succeed(1);
}

HSTREAM BASS_StreamCreateURL(char const* url, DWORD offset, DWORD, DOWNLOADPROC* download_proc, void*)
{
    auto& lib = library();
    std::optional<OutputDevice> output;
    {
        std::lock_guard lock(lib.mutex);
        output = lib.output;
    }
    if (!output)
        return fail(BASS_ERROR_INIT, 0u);
    if (offset != 0 || download_proc)
        return fail(BASS_ERROR_NOTAVAIL, 0u);
    if (!url)
        return fail(BASS_ERROR_FILEOPEN, 0u);

    auto opened = UrlStream::open(url, *output);
    if (!opened.ok())
        return fail(opened.error(), 0u);
    std::shared_ptr<UrlStream> stream = std::move(opened.value());
    HSTREAM handle = 0;
    {
        std::lock_guard lock(lib.mutex);
        if (lib.output) {
            handle = next_handle(lib.last_stream, lib.streams);
            lib.streams[handle] = stream;
        }
    }
    // Freed while the stream opened: the stream goes here, unlocked.
    if (!handle)
        return fail(BASS_ERROR_INIT, 0u);
    stream->watch_end([handle](std::uint64_t play_through) { post_end(handle, play_through); });
    return succeed(handle);
}

BOOL BASS_StreamFree(HSTREAM handle)
{
    auto& lib = library();
    std::shared_ptr<UrlStream> stream;
    {
        std::lock_guard lock(lib.mutex);
        auto found = lib.streams.find(handle);
        if (found == lib.streams.end())
            return fail(BASS_ERROR_HANDLE, 0);
        stream = std::move(found->second);
        lib.streams.erase(found);
        std::erase_if(lib.syncs, [handle](auto const& item) { return item.second.channel == handle; });
    }
    stream.reset();
    return succeed(1);
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD, SYNCPROC* proc, void* user)
{
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    if (!lib.streams.contains(handle))
        return fail(BASS_ERROR_HANDLE, 0u);
    if (type != BASS_SYNC_END)
        return fail(BASS_ERROR_ILLTYPE, 0u);
    if (!proc)
        return fail(BASS_ERROR_ILLPARAM, 0u);
    HSYNC id = next_handle(lib.last_sync, lib.syncs);
    lib.syncs[id] = Sync { handle, type, proc, user };
    return succeed(id);
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
{
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    auto found = lib.syncs.find(sync);
    if (found == lib.syncs.end() || found->second.channel != handle)
        return fail(BASS_ERROR_HANDLE, 0);
    lib.syncs.erase(found);
    return succeed(1);
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    return act_on_stream(handle, [restart](UrlStream& stream) { return stream.play(restart != 0); });
}

BOOL BASS_ChannelPause(DWORD handle)
{
    return act_on_stream(handle, [](UrlStream& stream) { return stream.pause(); });
}

BOOL BASS_ChannelStop(DWORD handle)
{
    return act_on_stream(handle, [](UrlStream& stream) {
        stream.stop();
        return BASS_OK;
    });
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode)
{
    return count_bytes(handle, mode, [](UrlStream& stream) { return Result<QWORD>(stream.position()); });
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode)
{
    return count_bytes(handle, mode, [](UrlStream& stream) { return stream.length(); });
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD position)
{
    auto stream = find_stream(handle);
    if (!stream)
        return fail(BASS_ERROR_HANDLE, -1.0);
    return succeed(stream->bytes_to_seconds(position));
}

}
