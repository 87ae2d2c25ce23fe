/*
 * Encodes interleaved 16-bit PCM into 128 kbit/s constant-bitrate MP3 through a GStreamer
 * pipeline: appsrc, audioconvert, audioresample, lamemp3enc, appsink. encode_mp3 prepares
 * GStreamer once per process and builds a fresh pipeline each call. It pushes all samples as one
 * buffer followed by end-of-stream, then pulls encoded samples until end-of-stream, a bus error or
 * a sixty-second limit. Owner types release every GStreamer object on every return, and
 * PipelineOwner first sets the pipeline to NULL. Any failure gives nullopt.
 */
#include "tools/radio_service/mp3_encoder.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "platform/handles/owned.h"

namespace radio {

namespace {

// Each alias pairs a GStreamer type with the function that releases it.
template <typename T>
using GstOwner = handles::Owned<T, gst_object_unref>;
using ElementOwner = GstOwner<GstElement>;
using BusOwner = GstOwner<GstBus>;
using SampleOwner = handles::Owned<GstSample, gst_sample_unref>;
using MessageOwner = handles::Owned<GstMessage, gst_message_unref>;
using CapsOwner = handles::Owned<GstCaps, gst_caps_unref>;
using ErrorOwner = handles::Owned<GError, g_error_free>;

// Sets a pipeline to NULL before it is released, as GStreamer requires.
class PipelineOwner {
public:
    explicit PipelineOwner(ElementOwner pipeline)
        : m_pipeline(std::move(pipeline))
    {
    }
    // Runs before m_pipeline's own destructor drops the last reference.
    ~PipelineOwner()
    {
        if (m_pipeline) {
            gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        }
    }
    PipelineOwner(PipelineOwner const&) = delete;
    PipelineOwner& operator=(PipelineOwner const&) = delete;

    GstElement* get() const { return m_pipeline.get(); }
    // gst_bin_get_by_name returns a new reference, or null when no element has the name.
    ElementOwner element(char const* name) const
    {
        return ElementOwner(gst_bin_get_by_name(GST_BIN(m_pipeline.get()), name));
    }

private:
    ElementOwner m_pipeline;
};

constexpr auto k_time_limit = std::chrono::seconds(60);

// Initialises GStreamer if nobody has and loads the pipeline's plugins, once
// per process. Loading a plugin for the first time on several threads at once
// makes some of them find no element, so the encoders all wait for this.
bool prepare_gstreamer()
{
    // Static, so every later call sees the outcome of the one preparation.
    static std::once_flag once;
    static bool prepared = false;
    std::call_once(once, [] {
        // A process that already initialised GStreamer keeps its setup.
        if (!gst_is_initialized()) {
            GError* raw_error = nullptr;
            bool const initialised = gst_init_check(nullptr, nullptr, &raw_error);
            ErrorOwner const error(raw_error);
            if (!initialised)
                return;
        }
        prepared = true;
        // prepared becomes false if any of the five factories is missing or fails to load.
        for (char const* name : { "appsrc", "audioconvert", "audioresample", "lamemp3enc", "appsink" }) {
            GstOwner<GstElementFactory> const factory(gst_element_factory_find(name));
            GstOwner<GstPluginFeature> const loaded(
                factory ? gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get())) : nullptr);
            prepared = prepared && loaded != nullptr;
        }
    });
    return prepared;
}

bool pipeline_failed(GstBus* bus)
{
    // Takes the first pending error message, if any, without waiting.
    MessageOwner message(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR));
    return message != nullptr;
}

} // namespace

std::optional<std::string> encode_mp3(std::vector<std::int16_t> const& samples, int sample_rate, int channels)
{
    // Also refuses non-positive rates and channel counts, which the caps and duration below divide
    // by or describe.
    if (!prepare_gstreamer() || channels < 1 || sample_rate < 1)
        return std::nullopt;

    GError* raw_error = nullptr;
    ElementOwner launched(gst_parse_launch(
        "appsrc name=source format=time ! audioconvert ! audioresample"
        " ! lamemp3enc target=bitrate bitrate=128 cbr=true ! appsink name=sink sync=false",
        &raw_error));
    ErrorOwner const error(raw_error);
    // Any parse error ends the call, even one that still returned a pipeline; launched releases
    // that pipeline.
    if (error)
        return std::nullopt;
    PipelineOwner pipeline(std::move(launched));
    ElementOwner source = pipeline.element("source");
    ElementOwner sink = pipeline.element("sink");
    BusOwner bus(gst_element_get_bus(pipeline.get()));
    if (!source || !sink || !bus)
        return std::nullopt;

    // Tells appsrc the input is interleaved signed 16-bit little-endian PCM at the caller's rate
    // and channel count.
    CapsOwner const caps(gst_caps_new_simple("audio/x-raw",
        "format", G_TYPE_STRING, "S16LE",
        "layout", G_TYPE_STRING, "interleaved",
        "rate", G_TYPE_INT, sample_rate,
        "channels", G_TYPE_INT, channels,
        nullptr));
    gst_app_src_set_caps(GST_APP_SRC(source.get()), caps.get());

    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return std::nullopt;

    std::size_t const bytes = samples.size() * sizeof(std::int16_t);
    // All samples go out in a single buffer.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, samples.data(), bytes);
    GST_BUFFER_PTS(buffer) = 0;
    // Duration is frames over rate: 88200 stereo samples at 44100 Hz are 44100 frames, one second.
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(samples.size() / channels, GST_SECOND, sample_rate);
    // The source takes the buffer.
    if (gst_app_src_push_buffer(GST_APP_SRC(source.get()), buffer) != GST_FLOW_OK)
        return std::nullopt;
    // End-of-stream lets the encoder flush its last frames and the sink report EOS.
    gst_app_src_end_of_stream(GST_APP_SRC(source.get()));

    std::string mp3;
    auto const deadline = std::chrono::steady_clock::now() + k_time_limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits at most 100 ms, so the EOS, bus and deadline checks run even while nothing
        // arrives.
        SampleOwner sample(gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 100 * GST_MSECOND));
        if (sample) {
            GstBuffer* encoded = gst_sample_get_buffer(sample.get());
            GstMapInfo map;
            // A buffer that cannot be mapped is skipped.
            if (encoded && gst_buffer_map(encoded, &map, GST_MAP_READ)) {
                mp3.append(reinterpret_cast<char const*>(map.data), map.size);
                gst_buffer_unmap(encoded, &map);
            }
            continue;
        }
        if (gst_app_sink_is_eos(GST_APP_SINK(sink.get())))
            return mp3.empty() ? std::nullopt : std::optional<std::string>(std::move(mp3));
        if (pipeline_failed(bus.get()))
            return std::nullopt;
    }
    // Reached only when the sixty-second limit passes.
    return std::nullopt;
}

} // namespace radio
