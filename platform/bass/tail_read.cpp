#include "platform/bass/tail_read.h"

#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/bass/bass.h"
#include "platform/bass/gst_owners.h"

namespace bass {

// Written by the source's streaming thread (through a probe and the bus),
// read at the end. The bus holds a share of it until the read is stopped;
// the probe only a pointer, since the pipeline, and so the probe, is its
// own, and the probe runs only while the pipeline does.
struct TailRead::State {
    GstOwner<GstElement> pipeline;
    std::mutex mutex;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::string bytes;
    bool broken = false;   // bytes came from elsewhere than the next one expected
    bool answered = false; // the server's answer has come, or the read has ended
    std::condition_variable answered_changed;
    bool finished = false;
    Done done;

    void note_answer()
    {
        std::lock_guard lock(mutex);
        answered = true;
        answered_changed.notify_all();
    }

    // Cancels the request and joins the streaming thread; lets go of the
    // bus's share.
    void stop()
    {
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        auto bus = adopt_gst(gst_element_get_bus(pipeline.get()));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    }

    // Runs `done` with the bytes when they are the whole tail, at most once.
    void finish(bool ended)
    {
        Done call;
        std::optional<std::string> tail;
        {
            std::lock_guard lock(mutex);
            if (finished)
                return;
            finished = true;
            call = std::move(done);
            if (ended && !broken && bytes.size() == size - offset)
                tail = std::move(bytes);
        }
        if (call)
            call(std::move(tail));
    }
};

namespace {

using StateShare = std::shared_ptr<TailRead::State>;

// The source's own time-out, in whole seconds: it gives up on an answer
// after it. A little beyond it, a read is stopped whatever has come.
constexpr guint k_source_timeout_s = (k_stream_open_timeout_ms + 999) / 1000;
constexpr auto k_answer_limit = std::chrono::seconds(k_source_timeout_s + 1);

// A server that ignores the range answers from the start of the file, which
// the source reports as an error; what comes from anywhere else than the
// next byte expected, or past the end, ends the read as well.
GstPadProbeReturn on_tail_data(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& state = *static_cast<TailRead::State*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard lock(state.mutex);
    state.answered = true;
    state.answered_changed.notify_all();
    std::uint64_t const expected = state.offset + state.bytes.size();
    if (state.broken || GST_BUFFER_OFFSET(buffer) != expected || gst_buffer_get_size(buffer) > state.size - expected) {
        state.broken = true;
        state.bytes.clear();
        return GST_PAD_PROBE_OK;
    }
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        state.bytes.append(reinterpret_cast<char const*>(map.data), map.size);
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

GstBusSyncReply on_tail_message(GstBus*, GstMessage* message, gpointer data)
{
    auto& state = **static_cast<StateShare*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        state.note_answer();
        state.finish(/*ended=*/GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void release_share(gpointer data)
{
    delete static_cast<StateShare*>(data);
}

}

std::unique_ptr<TailRead> TailRead::start(std::string const& url, std::uint64_t offset, std::uint64_t size, Done done)
{
    if (offset >= size)
        return nullptr;
    auto state = std::make_shared<State>();
    state->offset = offset;
    state->size = size;
    state->done = std::move(done);
    state->pipeline = own_floating(gst_pipeline_new(nullptr));
    GstElement* source = gst_element_factory_make("souphttpsrc", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!state->pipeline || !source || !sink) {
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(state->pipeline.get()), source, sink, nullptr);
    GError* raw_error = nullptr;
    if (!gst_element_link(source, sink) || !gst_uri_handler_set_uri(GST_URI_HANDLER(source), url.c_str(), &raw_error)) {
        ErrorOwner const error(raw_error);
        return nullptr;
    }
    g_object_set(source, "ssl-strict", TRUE, "timeout", k_source_timeout_s, nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);

    auto bus = adopt_gst(gst_element_get_bus(state->pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), on_tail_message, new StateShare(state), release_share);
    auto pad = adopt_gst(gst_element_get_static_pad(source, "src"));
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, on_tail_data, state.get(), nullptr);

    // A seek made before the source has started is kept until it starts:
    // its first request asks for the range. The range ends at the end of the
    // file, so that the source stops there without reading on to the end of
    // the response: the HTTP source lets go of a response it has read to its
    // end while its connection still uses it, and stopping it then soon
    // after crashes its session's thread now and then.
    std::unique_ptr<TailRead> read(new TailRead);
    read->m_state = state;
    gst_element_set_state(state->pipeline.get(), GST_STATE_READY);
    gst_element_send_event(source,
        gst_event_new_seek(1.0, GST_FORMAT_BYTES, GST_SEEK_FLAG_NONE, GST_SEEK_TYPE_SET, static_cast<gint64>(offset),
            GST_SEEK_TYPE_SET, static_cast<gint64>(size)));
    if (gst_element_set_state(state->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        state->note_answer(); // nothing is on its way
        return nullptr;
    }
    return read;
}

TailRead::~TailRead()
{
    if (!m_state)
        return;
    bool answered = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->finished = true;
        m_state->done = nullptr;
        answered = m_state->answered;
    }
    if (answered) {
        m_state->stop();
        return;
    }
    // The HTTP source, stopped while its request is on its way, before the
    // answer has come, now and then crashes its session's thread. So a read
    // still waiting for its answer is stopped once the answer has come, or
    // the source has given up, and not to keep the caller waiting for the
    // server, on a thread of its own.
    auto stop_when_answered = [state = m_state] {
        {
            std::unique_lock lock(state->mutex);
            state->answered_changed.wait_for(lock, k_answer_limit, [&] { return state->answered; });
        }
        state->stop();
    };
    try {
        std::thread(stop_when_answered).detach();
    } catch (std::system_error const&) {
        stop_when_answered();
    }
}

}
