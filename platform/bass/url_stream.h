#pragma once

// One network stream: an http or https URL fetched, decoded and played on an
// output device through a GStreamer pipeline of its own. Every member may be
// called from any thread; calls are serialised per stream. None blocks for
// longer than k_stream_open_timeout_ms.

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/bass/gst_owners.h"
#include "platform/bass/output_device.h"
#include "platform/bass/result.h"

namespace bass {

class TailRead;

class UrlStream {
public:
    // Called when the stream has played to its end, or when its download has
    // broken off while it played, with the play-through that ended (pass it
    // to settle_end). Runs on a GStreamer streaming thread, or on the thread
    // of watch_end: it must only hand the work on.
    using EndNotice = std::function<void(std::uint64_t play_through)>;

    // Opens the URL and waits until the first audio has reached the sink, so
    // that the stream is ready to play from its start; not for its length.
    // BASS_ERROR_FILEOPEN, BASS_ERROR_FORMAT or BASS_ERROR_TIMEOUT (see
    // BASS_StreamCreateURL).
    static Result<std::unique_ptr<UrlStream>> open(std::string const& url, OutputDevice const& output);

    // Sets the decoder that MP3 streams take (mpg123's, where installed).
    // Any thread, once, before the first open.
    static void choose_decoders();

    // Loads the plugins of the elements that every stream is made of, and
    // what their HTTP source looks up on its first connection, so that the
    // first stream need not wait for them. Any thread; safe beside open.
    static void load_plugins();

    ~UrlStream();
    UrlStream(UrlStream const&) = delete;
    UrlStream& operator=(UrlStream const&) = delete;

    // Sets the procedure for the ends to come; one that has already come is
    // noticed at once, on the calling thread.
    void watch_end(EndNotice notice);

    // Whether the end of `play_through` still stands (the stream has not been
    // restarted or stopped since); if so, the stream lets go of its
    // connection and output, its position holds at the end, and true.
    bool settle_end(std::uint64_t play_through);

    // BASS_OK or the error code; see BASS_ChannelPlay and BASS_ChannelPause.
    int play(bool restart);
    int pause();
    void stop();

    // In bytes of the decoded output.
    QWORD position();
    Result<QWORD> length();
    double bytes_to_seconds(QWORD bytes) const;

    // What the pipeline's bus reports; defined where it is used.
    struct Events;

private:
    // What the stream is doing, as the library's callers see it.
    enum class State {
        Ready,   // opened, never played: at its start
        Playing, // playing or about to
        Paused,  // paused; its connection and output kept
        Stopped, // stopped; pipeline down, position held
        Ended,   // played to its end; pipeline down
    };

    UrlStream(GstOwner<GstElement> pipeline, std::shared_ptr<Events> events);

    // Brings the pipeline up to PAUSED and waits for its first audio until
    // the deadline.
    int preroll(std::chrono::steady_clock::time_point deadline);
    // Whether the length is known. It is the stream's own figure (see
    // m_figure), but never below the end of the audio decoded in this
    // play-through, which it follows while that end lies beyond the figure;
    // once the end has been decoded, it is that end. A length once known
    // stays known: with no figure, the last one given, or the decoded end
    // beyond it. Keeps the length in m_duration.
    bool known_length();
    // For an Ogg Vorbis or Opus file that the server serves in ranges,
    // starts reading its last page, for its length.
    void read_end_page(std::string const& url);
    // The length that the demuxer or parser gives, in nanoseconds; never a
    // decoder's estimate. Nothing while none is known.
    std::optional<std::int64_t> demuxed_length();
    // That estimate from the size, in nanoseconds; nothing for a stream of
    // another kind or of unknown size.
    std::optional<std::int64_t> length_from_size();
    // Moves to `position` (nanoseconds) and waits, until the deadline at the
    // latest, for the audio from there to reach the sink; false when the
    // stream cannot seek.
    bool seek(std::int64_t position, std::chrono::steady_clock::time_point deadline);
    void take_down();
    void begin_play_through();
    QWORD to_bytes(std::int64_t nanoseconds) const;

    GstOwner<GstElement> m_pipeline;
    GstElement* m_source = nullptr;    // the HTTP source; the pipeline's
    GstElement* m_converter = nullptr; // the first element after the decoder; the pipeline's
    std::shared_ptr<Events> m_events;

    // Serialises the calls on this stream; never held by a streaming thread.
    std::mutex m_control;
    State m_state = State::Ready;
    std::int64_t m_position = 0; // nanoseconds, the last known
    // What the stream tells of its length, in nanoseconds; -1 while it tells
    // nothing. An Ogg file's from its last page, read apart, once that read
    // has ended (nothing while it runs; the demuxer's when it failed);
    // otherwise the demuxer's or parser's, asked while the pipeline is up,
    // since a parser without an index improves its estimate as it reads;
    // until the parser of an MP3 without a header that gives its length has
    // an estimate, the size the server announced, at the bit rate of the
    // first frame. Never a decoder's estimate.
    std::int64_t m_figure = -1;
    std::int64_t m_duration = -1; // nanoseconds, the length last given; -1 none yet
    std::unique_ptr<TailRead> m_end_read;
    int m_rate = 0;
    int m_channels = 0;
};

}
