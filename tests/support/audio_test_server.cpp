/*
 * Makes audio fixtures with GStreamer pipelines written as gst-launch text, measures how much
 * audio a body decodes to, and serves bodies from a local HTTP server. encode_audio and
 * decoded_seconds each go through a temporary file named by the pid and a per-function counter,
 * run their pipeline until end of stream, an error or 60 seconds, and remove the file whatever the
 * outcome. AudioTestServer keeps its state in Inner, which the request handler on the server's
 * threads and the test thread calling serve share. One mutex guards the body map and the stopping
 * flag, and the destructor raises the flag before stopping the server, so a parked "/no-answer"
 * request is released.
 */
#include "tests/support/audio_test_server.h"

#include <gst/gst.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "platform/handles/owned.h"

namespace test_support {

namespace {

// Gives the encoder part, with its muxer where the container needs one, that goes between
// audioconvert and filesink in encode_audio's description.
char const* encoder_of(AudioFormat format)
{
    switch (format) {
    case AudioFormat::OggVorbisLowRate:
        return "vorbisenc quality=-0.1 ! oggmux";
    case AudioFormat::OggOpus:
        return "opusenc bitrate=128000 ! oggmux";
    case AudioFormat::OggOpusLowRate:
        return "opusenc bitrate=6000 ! oggmux";
    case AudioFormat::Mp3:
        return "lamemp3enc target=bitrate bitrate=128 cbr=true";
    case AudioFormat::Mp3Vbr:
        return "lamemp3enc target=quality quality=2 ! xingmux";
    case AudioFormat::OggVorbis:
        return "vorbisenc ! oggmux";
    case AudioFormat::M4aAac:
        return "avenc_aac ! mp4mux";
    case AudioFormat::Wav:
        return "wavenc";
    }
    // Reached only for a value that is none of the enumerators.
    return "";
}

}

std::string encode_audio(AudioFormat format, double seconds, int rate, int channels)
{
    // gst_init may be called any number of times; every call after the first returns at once.
    gst_init(nullptr, nullptr);
    // The pid keeps names apart between test processes running at once, and the atomic counter
    // keeps them apart between calls in this process, even from several threads.
    static std::atomic<int> files_made { 0 };
    auto file = std::filesystem::temp_directory_path()
        / ("audio_test_" + std::to_string(::getpid()) + "_" + std::to_string(++files_made));
    // Each buffer holds rate / 10 samples, a tenth of a second, so the duration becomes a rounded
    // count of buffers: 2.0 seconds at 44100 Hz gives 20 buffers of 4410 samples. The length is
    // exact only for multiples of 0.1 seconds and rates divisible by 10.
    int buffers = static_cast<int>(seconds * 10 + 0.5);
    char const* wave = format == AudioFormat::OggVorbisLowRate ? "sine" : "pink-noise";
    std::string description = "audiotestsrc wave=" + std::string(wave) + " num-buffers=" + std::to_string(buffers)
        + " samplesperbuffer=" + std::to_string(rate / 10)
        + " ! audio/x-raw,format=S16LE,rate=" + std::to_string(rate) + ",channels=" + std::to_string(channels)
        + " ! audioconvert ! " + encoder_of(format) + " ! filesink location=" + file.string();
    GError* error = nullptr;
    handles::Owned<GstElement, gst_object_unref> pipeline(gst_parse_launch(description.c_str(), &error));
    // A set error or a null pipeline both count as failure, so a missing encoder element gives an
    // empty string rather than a file.
    handles::Owned<GError, g_error_free> const parse_error(error);
    if (parse_error || !pipeline)
        return {};
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    handles::Owned<GstBus, gst_object_unref> const bus(gst_element_get_bus(pipeline.get()));
    // A timeout gives a null message, which counts as not finished, the same as an error message.
    handles::Owned<GstMessage, gst_message_unref> const message(gst_bus_timed_pop_filtered(bus.get(),
        60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    bool finished = message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
    // The pipeline goes to NULL before the file is read, so the filesink has closed the file when
    // it is read back.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);

    std::string body;
    if (finished) {
        std::ifstream in(file, std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file is removed in every case; only a run that reached end of stream returns bytes.
    std::filesystem::remove(file);
    return body;
}

// Its counter and file prefix are separate from encode_audio's, so the two never share a file
// name.
double decoded_seconds(std::string const& body)
{
    gst_init(nullptr, nullptr);
    static std::atomic<int> files_made { 0 };
    auto file = std::filesystem::temp_directory_path()
        / ("decoded_test_" + std::to_string(::getpid()) + "_" + std::to_string(++files_made));
    std::ofstream(file, std::ios::binary) << body;
    // Counted in samples: a demuxer's timestamps follow what the pages claim.
    // The queue keeps the demuxer from reading the file as a file, from its
    // end first.
    constexpr int rate = 48000;
    // Converting to mono 16-bit at a fixed 48 kHz makes every 2 bytes reaching the sink one sample
    // period, whatever the input's channels and rate.
    std::string description = "filesrc location=" + file.string()
        + " ! queue ! decodebin ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate="
        + std::to_string(rate) + " ! fakesink name=sink sync=false";
    GError* error = nullptr;
    handles::Owned<GstElement, gst_object_unref> pipeline(gst_parse_launch(description.c_str(), &error));
    handles::Owned<GError, g_error_free> const parse_error(error);
    std::uint64_t bytes = 0;
    bool finished = false;
    if (!parse_error && pipeline) {
        handles::Owned<GstElement, gst_object_unref> const sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
        handles::Owned<GstPad, gst_object_unref> const pad(gst_element_get_static_pad(sink.get(), "sink"));
        // The probe adds the size of each buffer arriving at the fakesink's pad. `bytes` is read
        // only after the pipeline has gone to NULL, so no streaming thread is still adding to it.
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                *static_cast<std::uint64_t*>(data) += gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info));
                return GST_PAD_PROBE_OK;
            },
            &bytes, nullptr);
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        handles::Owned<GstBus, gst_object_unref> const bus(gst_element_get_bus(pipeline.get()));
        handles::Owned<GstMessage, gst_message_unref> const message(gst_bus_timed_pop_filtered(bus.get(),
            60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        finished = message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
    std::filesystem::remove(file);
    // For example, 96000 bytes give 96000 / 2 / 48000 = 1.0 second. A parse failure, an error, a
    // timeout or no audio at all gives -1.
    return finished && bytes > 0 ? static_cast<double>(bytes) / 2 / rate : -1;
}

// Lives on the heap behind m_inner, so the handler and the listening thread can hold a reference
// to it that stays valid.
struct AudioTestServer::Inner {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable stopping_changed;
    bool stopping = false;
    struct Body {
        std::string bytes;
        std::string content_type;
        bool streamed = false;
    };
    std::map<std::string, Body> bodies;
};

AudioTestServer::AudioTestServer()
    : m_inner(std::make_unique<Inner>())
{
    Inner& inner = *m_inner;
    // One handler serves every GET path, and it holds the mutex while it chooses the answer.
    inner.server.Get(".*", [&inner](httplib::Request const& request, httplib::Response& response) {
        std::unique_lock lock(inner.mutex);
        if (request.path == "/no-answer") {
            // wait_for releases the mutex while it is parked, so serve and the destructor can
            // still lock it. The wait ends when stopping is set or after 30 seconds, and the
            // request then gets a 503.
            inner.stopping_changed.wait_for(lock, std::chrono::seconds(30), [&] { return inner.stopping; });
            response.status = 503;
            return;
        }
        auto found = inner.bodies.find(request.path);
        if (found == inner.bodies.end()) {
            response.status = 404;
            response.set_content("not here", "text/plain");
            return;
        }
        Inner::Body const& body = found->second;
        if (!body.streamed) {
            response.set_content(body.bytes, body.content_type.c_str());
            return;
        }
        // The lambda captures its own copy of the bytes, so a later serve that replaces this
        // path's entry cannot change a stream that is already running.
        response.set_chunked_content_provider(body.content_type,
            [bytes = body.bytes](std::size_t offset, httplib::DataSink& sink) {
                // Each call writes at most 4096 bytes from `offset`: a 10000-byte body goes out as
                // 4096, 4096 and 1808 bytes, and then the stream is marked done.
                if (offset < bytes.size())
                    sink.write(bytes.data() + offset, std::min<std::size_t>(4096, bytes.size() - offset));
                else
                    sink.done();
                return true;
            });
    });
    // One request a connection, so that stopping waits for no idle client.
    inner.server.set_keep_alive_max_count(1);
    // The port is known before the listening thread starts, so url() works as soon as the
    // constructor returns.
    inner.port = inner.server.bind_to_any_port("127.0.0.1");
    inner.thread = std::thread([&inner] { inner.server.listen_after_bind(); });
}

// Setting the flag under the lock and notifying before stop() lets a parked "/no-answer" handler
// answer at once instead of after 30 seconds. Only then can the server stop and the thread be
// joined.
AudioTestServer::~AudioTestServer()
{
    {
        std::lock_guard lock(m_inner->mutex);
        m_inner->stopping = true;
    }
    m_inner->stopping_changed.notify_all();
    m_inner->server.stop();
    m_inner->thread.join();
}

// Replaces any earlier body at the same path; the next request sees the new one.
void AudioTestServer::serve(std::string const& path, std::string body, std::string content_type)
{
    std::lock_guard lock(m_inner->mutex);
    m_inner->bodies[path] = { std::move(body), std::move(content_type), false };
}

void AudioTestServer::serve_streamed(std::string const& path, std::string body, std::string content_type)
{
    std::lock_guard lock(m_inner->mutex);
    m_inner->bodies[path] = { std::move(body), std::move(content_type), true };
}

std::string AudioTestServer::url(std::string const& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_inner->port) + path;
}

int AudioTestServer::port() const { return m_inner->port; }

}
