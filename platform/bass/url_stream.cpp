#include "platform/bass/url_stream.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <string_view>

#include "platform/bass/ogg_length.h"
#include "platform/bass/tail_read.h"

namespace bass {

// What the pipeline reports, written on its streaming threads (through the
// bus and a probe on the decoded audio) and read by the calls on the stream.
// The bus and the probe hold shares of it, which go with the pipeline.
namespace {

GstSegment time_segment()
{
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    return segment;
}

}

struct UrlStream::Events {
    std::mutex mutex;
    std::condition_variable changed;
    // Set while a call waits for the pipeline's first audio: an error then
    // fails the call instead of ending the stream.
    bool opening = false;
    bool prerolled = false;
    int open_error = BASS_OK;
    // The HTTP source: whatever error it reports is one of the connection
    // (it reports a refused one as a plain data-flow error). Only compared.
    GstElement const* source = nullptr;
    // Counts the stream's play-throughs: a restart or a stop begins a new one,
    // so that the end of an old one no longer counts.
    std::uint64_t play_through = 0;
    bool end_noticed = false;
    EndNotice notice_end;
    // The end, in stream time, of the audio decoded in this play-through,
    // and whether all of it has been decoded: what the length must reach,
    // and then the length itself. Both start afresh with each play-through
    // (a flush of the decoded audio, or the pipeline brought up again). The
    // segment of the decoded audio turns its timestamps into stream time.
    GstSegment decoded_segment = time_segment();
    std::int64_t decoded_end = 0;
    bool decoded_all = false;
    // Whether the stream is in an Ogg container, whose demuxer learns the
    // length in a search of its own (see on_source_data and
    // on_source_event). Read by the source's probe at every buffer.
    std::atomic<bool> ogg { false };
    // The first bytes of the file, as the source's first response brings
    // them: an Ogg file's pages that begin its streams.
    std::string head;
    std::atomic<bool> head_complete { false };
    // The length by an Ogg file's last page, read apart (see
    // read_end_page): whether the read is under way, and its result in
    // nanoseconds, -1 while there is none.
    bool end_page_reading = false;
    std::int64_t end_page_length = -1;
    // Since the pipeline came up: whether a seek has reached the source, and
    // whether the pipeline is going down. Each ends the hold on the end of
    // the source's first response (see on_source_event).
    bool source_flushed = false;
    bool taking_down = false;
    // Whether the stream is MPEG audio (MP3, or layer 1 or 2), and the bit
    // rate of its first frame, in bits per second (0 until it is known; an
    // MP3 with a header that gives its length has none): with the size of
    // the body, they tell the length before the parser has estimated it.
    bool mpeg_audio = false;
    guint first_frame_bitrate = 0;
};

namespace {

// How far decoding runs ahead of the output. It bridges a stall of the
// network, and it lets a parser without an index (an MP3 without a header
// that gives its length) see enough frames to estimate the length soon after
// the stream has opened, long before it has played that far: the estimate
// comes every 50 frames, 1.3 s of MP3 at 44.1 kHz and 3.6 s at 8 kHz.
constexpr guint64 k_decoded_ahead = 4 * GST_SECOND;

// Decoded audio goes to the output in buffers of 1/5 s, not in the
// decoder's frames (26 ms of MP3): the read-ahead queue's thread and the
// sink's wait for the clock then wake five times a second rather than
// forty, and the decoding thread, held back by the full queue, as seldom.
// Position, pause and the end stay exact: the sink's position follows its
// clock, not its buffers. Costs 1/5 s of decoding before the first sound,
// a millisecond or two. The splitter is one of the "bad" plugins, which a
// machine may lack: the stream then plays in the decoder's frames.
constexpr int k_buffers_per_second = 5;
constexpr char const* k_buffer_splitter = "audiobuffersplit";

// How long the end of the source's first response waits for a seek (see
// on_source_event). The source reaches that end while the audio decoded
// ahead still plays for seconds, so the wait delays nothing a listener
// hears, but the end of a body of less than this much audio.
constexpr auto k_source_end_hold = std::chrono::seconds(1);

// The most bytes that the HTTP source reads into one buffer of an Ogg
// stream (see on_source_data).
constexpr guint k_source_block_limit = 4096;

// How much of the start of a file is kept for the pages that begin its
// streams, and how much of its end is read for its last page, which can be
// up to 65,307 bytes long.
constexpr std::size_t k_head_bytes = 4096;
constexpr std::uint64_t k_end_bytes = 64 * 1024;

// When an open that starts now gives up.
std::chrono::steady_clock::time_point open_deadline()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(k_stream_open_timeout_ms);
}

bool has_http_scheme(std::string_view url)
{
    auto starts_with_folded = [&](std::string_view prefix) {
        if (url.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (g_ascii_tolower(url[i]) != prefix[i])
                return false;
        }
        return true;
    };
    return starts_with_folded("http://") || starts_with_folded("https://");
}

int error_code_of(GstMessage* message, GstElement const* source)
{
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    ErrorOwner error(raw);
    if (!error)
        return BASS_ERROR_UNKNOWN;
    if (static_cast<void const*>(GST_MESSAGE_SRC(message)) == source || error->domain == GST_RESOURCE_ERROR)
        return BASS_ERROR_FILEOPEN;
    if (error->domain == GST_STREAM_ERROR)
        return BASS_ERROR_FORMAT;
    if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return BASS_ERROR_FORMAT;
    return BASS_ERROR_UNKNOWN;
}

void notice_end(UrlStream::EndNotice const* notice, std::uint64_t play_through)
{
    if (notice && *notice)
        (*notice)(play_through);
}

}

UrlStream::UrlStream(GstOwner<GstElement> pipeline, std::shared_ptr<Events> events)
    : m_pipeline(std::move(pipeline))
    , m_events(std::move(events))
{
}

namespace {

void handle_bus_message(UrlStream::Events& events, GstMessage* message)
{
    std::unique_lock lock(events.mutex);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        events.prerolled = true;
        events.changed.notify_all();
        break;
    case GST_MESSAGE_ERROR:
        if (events.opening) {
            if (events.open_error == BASS_OK)
                events.open_error = error_code_of(message, events.source);
            events.changed.notify_all();
            break;
        }
        [[fallthrough]];
    case GST_MESSAGE_EOS:
        if (!events.opening && !events.end_noticed) {
            events.end_noticed = true;
            // A copy, so that watch_end may replace the procedure meanwhile.
            UrlStream::EndNotice notice = events.notice_end;
            std::uint64_t play_through = events.play_through;
            lock.unlock();
            notice_end(&notice, play_through);
        }
        break;
    default:
        break;
    }
}

// Runs on whichever thread posts the message; every message is dropped (and
// so released) here, so that nothing piles up on the bus.
GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer data)
{
    handle_bus_message(**static_cast<std::shared_ptr<UrlStream::Events>*>(data), message);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void release_events(gpointer data)
{
    delete static_cast<std::shared_ptr<UrlStream::Events>*>(data);
}

// Watches the decoded audio on its way into the read-ahead queue.
GstPadProbeReturn on_decoded_data(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& events = **static_cast<std::shared_ptr<UrlStream::Events>*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_FLUSH_STOP)
            return GST_PAD_PROBE_OK;
        // A seek: the audio decoded so far is gone, and the decoding starts
        // again from where the seek leads.
        std::lock_guard lock(events.mutex);
        gst_segment_init(&events.decoded_segment, GST_FORMAT_TIME);
        events.decoded_end = 0;
        events.decoded_all = false;
    } else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && (info->type & GST_PAD_PROBE_TYPE_BUFFER)) {
        if (GST_BUFFER_PTS_IS_VALID(buffer)) {
            guint64 end = GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
            std::lock_guard lock(events.mutex);
            guint64 stream_time = gst_segment_to_stream_time(&events.decoded_segment, GST_FORMAT_TIME, end);
            if (stream_time != GST_CLOCK_TIME_NONE)
                events.decoded_end = std::max(events.decoded_end, static_cast<std::int64_t>(stream_time));
        }
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info); event && GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        GstSegment const* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        std::lock_guard lock(events.mutex);
        if (segment && segment->format == GST_FORMAT_TIME)
            gst_segment_copy_into(segment, &events.decoded_segment);
    } else if (event && GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        std::lock_guard lock(events.mutex);
        events.decoded_all = true;
        events.changed.notify_all();
    } else if (event && GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        // The MPEG audio parser tells the bit rate of the first frame as the
        // nominal one, ahead of that frame, unless a header gives the length.
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        guint bitrate = 0;
        if (tags && gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &bitrate) && bitrate > 0) {
            std::lock_guard lock(events.mutex);
            if (events.first_frame_bitrate == 0)
                events.first_frame_bitrate = bitrate;
        }
    }
    return GST_PAD_PROBE_OK;
}

// The Ogg demuxer learns a stream's length in a search of its own: once it
// has read the headers, it asks the source, from a thread of its own, to
// seek near the end of the file, reads the pages there, and seeks back.
// Two things cut that search short, and the demuxer then keeps a wrong
// length for the whole stream: the source's first response ends before the
// seek reaches it (see on_source_event), or the pages near the end come in
// one large buffer. The demuxer counts a buffer as read before it looks at
// its pages, and ends its search at the first page of the buffer that
// reaches near the end of the file: the length it keeps falls short by up
// to a buffer's worth of audio. The source doubles its buffers after each
// read that fills one, to hundreds of KiB over a fast link; for an Ogg
// stream its size is set back before each read, here.
//
// The first bytes of the file are kept here too, before the type of the
// stream is known.
GstPadProbeReturn on_source_data(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& events = **static_cast<std::shared_ptr<UrlStream::Events>*>(data);
    if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && !events.head_complete) {
        std::lock_guard lock(events.mutex);
        GstMapInfo map;
        if (GST_BUFFER_OFFSET(buffer) != events.head.size()) {
            events.head_complete = true; // a seek
        } else if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            std::size_t const kept = std::min(map.size, k_head_bytes - events.head.size());
            events.head.append(reinterpret_cast<char const*>(map.data), kept);
            gst_buffer_unmap(buffer, &map);
            events.head_complete = events.head.size() >= k_head_bytes;
        }
    }
    if (!events.ogg)
        return GST_PAD_PROBE_OK;
    GstObject* source = GST_OBJECT_PARENT(pad);
    guint size = 0;
    g_object_get(source, "blocksize", &size, nullptr);
    if (size > k_source_block_limit)
        g_object_set(source, "blocksize", k_source_block_limit, nullptr);
    return GST_PAD_PROBE_OK;
}

// Whether the source can serve the stream from anywhere: the server has
// sent the size and takes byte ranges. The Ogg demuxer asks the same before
// it searches for the length.
bool source_can_seek(GstElement* source)
{
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_BYTES);
    gboolean seekable = FALSE;
    if (gst_element_query(source, query))
        gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    gst_query_unref(query);
    return seekable;
}

// The Ogg demuxer drops what the source sends while its seek is pending.
// Were the source's first response to end meanwhile (a small file, a fast
// link, a busy machine), the demuxer would take that end for the end of its
// search, with nothing or only the first pages read: it keeps a length
// estimated from the nominal bit rate, or that of the first pages. So the
// end of the first response of an Ogg stream that the source can serve in
// ranges waits until a seek reaches the source, and then goes with the
// response it ends, or until k_source_end_hold has passed or the pipeline
// goes down. Where the source cannot seek, no search comes, and the end
// passes at once, as later ends do.
GstPadProbeReturn on_source_event(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& events = **static_cast<std::shared_ptr<UrlStream::Events>*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event)
        return GST_PAD_PROBE_OK;
    std::unique_lock lock(events.mutex);
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_START) {
        events.source_flushed = true;
        events.changed.notify_all();
        return GST_PAD_PROBE_OK;
    }
    if (GST_EVENT_TYPE(event) != GST_EVENT_EOS || !events.ogg || events.source_flushed)
        return GST_PAD_PROBE_OK;
    lock.unlock();
    if (!source_can_seek(GST_PAD_PARENT(pad)))
        return GST_PAD_PROBE_OK;
    lock.lock();
    events.changed.wait_for(lock, k_source_end_hold, [&] { return events.source_flushed || events.taking_down; });
    return events.source_flushed ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// Whether `element` decodes: its answer to a question about the stream's
// length is its own estimate when upstream knows none.
bool is_decoder(GstElement* element)
{
    GstElementFactory* factory = element ? gst_element_get_factory(element) : nullptr;
    char const* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    return klass && std::string_view(klass).find("Decoder") != std::string_view::npos;
}

// Notes the kinds of data that the decoder finds on its way to the audio;
// decoding goes on with each.
gboolean on_decoder_caps(GstElement*, GstPad*, GstCaps* caps, gpointer data)
{
    GstStructure const* found = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    if (found
        && (gst_structure_has_name(found, "application/ogg") || gst_structure_has_name(found, "audio/ogg")
            || gst_structure_has_name(found, "video/ogg"))) {
        auto& events = **static_cast<std::shared_ptr<UrlStream::Events>*>(data);
        events.ogg = true;
        return TRUE;
    }
    int version = 0;
    if (found && gst_structure_has_name(found, "audio/mpeg") && gst_structure_get_int(found, "mpegversion", &version)
        && version == 1) {
        auto& events = **static_cast<std::shared_ptr<UrlStream::Events>*>(data);
        std::lock_guard lock(events.mutex);
        events.mpeg_audio = true;
    }
    return TRUE;
}

// The first audio pad of the decoder feeds the output; other pads (a cover
// picture, a second audio track) stay unlinked.
void on_decoded_pad(GstElement*, GstPad* pad, gpointer output)
{
    auto sink_pad = adopt_gst(gst_element_get_static_pad(GST_ELEMENT(output), "sink"));
    if (gst_pad_is_linked(sink_pad.get()))
        return;
    CapsOwner caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    if (!caps || gst_caps_is_empty(caps.get()))
        return;
    std::string_view media = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
    if (media.starts_with("audio/"))
        gst_pad_link(pad, sink_pad.get());
}

// A body that decodes into no audio at all (a picture, a video without
// sound) is an error of the stream's format.
void on_no_more_pads(GstElement* decoder, gpointer output)
{
    auto sink_pad = adopt_gst(gst_element_get_static_pad(GST_ELEMENT(output), "sink"));
    if (gst_pad_is_linked(sink_pad.get()))
        return;
    ErrorOwner error(g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE, "no audio in the stream"));
    gst_element_post_message(decoder, gst_message_new_error(GST_OBJECT(decoder), error.get(), nullptr));
}

// The decoder that MP3 songs are decoded with.
constexpr char const* k_mp3_decoder = "mpg123audiodec";

// Two MP3 decoders come at the same rank, and then decodebin takes the first
// name: libav's. Loading the libav plugin pulls in well over a hundred
// libraries (most of a tenth of a second before the first sound, and their
// memory for the whole run); mpg123's plugin is small and decodes faster.
// Raised in this process only, before the first stream is made; without
// mpg123 decodebin picks what there is. MPEG layers 1 and 2 come along, as
// the same decoder reads them.
void prefer_mpg123_for_mp3()
{
    auto factory = adopt_gst(gst_element_factory_find(k_mp3_decoder));
    if (factory && gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory.get())) < GST_RANK_PRIMARY)
        gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory.get()), GST_RANK_PRIMARY);
}

GstElement* add_element(GstElement* pipeline, char const* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element)
        gst_bin_add(GST_BIN(pipeline), element);
    return element;
}

}

void UrlStream::choose_decoders()
{
    prefer_mpg123_for_mp3();
}

void UrlStream::load_plugins()
{
    // The HTTP source asks the system's proxy settings and its TLS backend
    // when it first connects; finding them loads modules of their own.
    g_proxy_resolver_get_default();
    g_tls_backend_get_default();
    for (char const* name : { "souphttpsrc", "decodebin", "queue", "audioconvert", "audioresample", "typefind",
             k_buffer_splitter, "mpegaudioparse", k_mp3_decoder }) {
        auto factory = adopt_gst(gst_element_factory_find(name));
        if (!factory)
            continue;
        // Loading hands back a reference, let go of at once.
        auto const loaded = adopt_gst(gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get())));
    }
    // The functions that tell a stream's type from its first bytes, which
    // every stream runs, live in a plugin without elements.
    auto const loaded = adopt_gst(gst_plugin_load_by_name("typefindfunctions"));
}

Result<std::unique_ptr<UrlStream>> UrlStream::open(std::string const& url, OutputDevice const& output)
{
    using Failure = Result<std::unique_ptr<UrlStream>>;
    if (!has_http_scheme(url))
        return Failure::failure(BASS_ERROR_FILEOPEN);

    auto pipeline = own_floating(gst_pipeline_new(nullptr));
    GstElement* source = add_element(pipeline.get(), "souphttpsrc");
    GstElement* decoder = add_element(pipeline.get(), "decodebin");
    GstElement* converter = add_element(pipeline.get(), "audioconvert");
    GstElement* resampler = add_element(pipeline.get(), "audioresample");
    // None where the registry lacks it.
    GstElement* splitter = add_element(pipeline.get(), k_buffer_splitter);
    GstElement* decoded = add_element(pipeline.get(), "queue");
    GstOwner<GstElement> sink_owner = output.make_sink();
    GstElement* sink = sink_owner.get();
    if (sink)
        gst_bin_add(GST_BIN(pipeline.get()), sink);
    if (!source || !decoder || !converter || !resampler || !decoded || !sink)
        return Failure::failure(BASS_ERROR_UNKNOWN);

    GError* raw_error = nullptr;
    if (!gst_uri_handler_set_uri(GST_URI_HANDLER(source), url.c_str(), &raw_error)) {
        ErrorOwner error(raw_error);
        return Failure::failure(BASS_ERROR_FILEOPEN);
    }
    g_object_set(source, "ssl-strict", TRUE, nullptr);
    if (splitter)
        g_object_set(splitter, "output-buffer-duration", 1, k_buffers_per_second, nullptr);
    g_object_set(decoded, "max-size-time", k_decoded_ahead, "max-size-buffers", 0u, "max-size-bytes", 0u, nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(on_decoded_pad), converter);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(on_no_more_pads), converter);
    GstElement* before_queue = splitter ? splitter : resampler;
    if (!gst_element_link(source, decoder) || !gst_element_link(converter, resampler)
        || (splitter && !gst_element_link(resampler, splitter))
        || !gst_element_link_many(before_queue, decoded, sink, nullptr))
        return Failure::failure(BASS_ERROR_UNKNOWN);

    auto events = std::make_shared<Events>();
    events->source = source;
    g_signal_connect_data(decoder, "autoplug-continue", G_CALLBACK(on_decoder_caps),
        new std::shared_ptr<Events>(events), [](gpointer data, GClosure*) { release_events(data); }, GConnectFlags(0));
    auto bus = adopt_gst(gst_element_get_bus(pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), on_bus_message, new std::shared_ptr<Events>(events), release_events);
    auto source_pad = adopt_gst(gst_element_get_static_pad(source, "src"));
    gst_pad_add_probe(source_pad.get(), GST_PAD_PROBE_TYPE_BUFFER, on_source_data, new std::shared_ptr<Events>(events),
        release_events);
    gst_pad_add_probe(source_pad.get(),
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        on_source_event, new std::shared_ptr<Events>(events), release_events);
    auto decoded_pad = adopt_gst(gst_element_get_static_pad(decoded, "sink"));
    gst_pad_add_probe(decoded_pad.get(),
        static_cast<GstPadProbeType>(
            GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        on_decoded_data, new std::shared_ptr<Events>(events), release_events);

    auto deadline = open_deadline();
    std::unique_ptr<UrlStream> stream(new UrlStream(std::move(pipeline), std::move(events)));
    stream->m_source = source;
    stream->m_converter = converter;
    if (int error = stream->preroll(deadline); error != BASS_OK)
        return Failure::failure(error);

    auto sink_pad = adopt_gst(gst_element_get_static_pad(converter, "sink"));
    CapsOwner caps(gst_pad_get_current_caps(sink_pad.get()));
    GstStructure const* format = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    if (!format || !gst_structure_get_int(format, "rate", &stream->m_rate)
        || !gst_structure_get_int(format, "channels", &stream->m_channels)
        || stream->m_rate <= 0 || stream->m_channels <= 0)
        return Failure::failure(BASS_ERROR_FORMAT);
    stream->read_end_page(url);
    return stream;
}

void UrlStream::read_end_page(std::string const& url)
{
    std::optional<OggAudioStream> audio;
    {
        std::lock_guard lock(m_events->mutex);
        if (m_events->ogg)
            audio = find_ogg_audio_stream(m_events->head);
    }
    gint64 size = -1;
    if (!audio || !source_can_seek(m_source) || !gst_element_query_duration(m_source, GST_FORMAT_BYTES, &size)
        || size <= 0)
        return;
    auto const file_size = static_cast<std::uint64_t>(size);
    {
        std::lock_guard lock(m_events->mutex);
        m_events->end_page_reading = true;
    }
    m_end_read = TailRead::start(url, file_size - std::min(file_size, k_end_bytes), file_size,
        [events = m_events, audio = *audio](std::optional<std::string> tail) {
            std::optional<std::int64_t> length = tail ? ogg_stream_length(audio, *tail) : std::nullopt;
            std::lock_guard lock(events->mutex);
            events->end_page_reading = false;
            events->end_page_length = length.value_or(-1);
        });
    if (!m_end_read) {
        std::lock_guard lock(m_events->mutex);
        m_events->end_page_reading = false;
    }
}

UrlStream::~UrlStream()
{
    m_end_read.reset();
    take_down();
    // Lets go of the bus's share of the events.
    auto bus = adopt_gst(gst_element_get_bus(m_pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

int UrlStream::preroll(std::chrono::steady_clock::time_point deadline)
{
    {
        std::lock_guard lock(m_events->mutex);
        m_events->opening = true;
        m_events->prerolled = false;
        m_events->open_error = BASS_OK;
        m_events->source_flushed = false;
        m_events->taking_down = false;
        // A new play-through: nothing of it is decoded yet.
        gst_segment_init(&m_events->decoded_segment, GST_FORMAT_TIME);
        m_events->decoded_end = 0;
        m_events->decoded_all = false;
    }
    int error = BASS_OK;
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        error = BASS_ERROR_FILEOPEN;
    {
        std::unique_lock lock(m_events->mutex);
        bool settled = m_events->changed.wait_until(lock, deadline, [&] {
            return m_events->prerolled || m_events->open_error != BASS_OK;
        });
        if (m_events->open_error != BASS_OK)
            error = m_events->open_error;
        else if (!settled)
            error = BASS_ERROR_TIMEOUT;
        m_events->opening = false;
    }
    if (error != BASS_OK)
        take_down();
    return error;
}

bool UrlStream::known_length()
{
    std::int64_t end_page_length = -1;
    bool end_page_reading = false;
    {
        std::lock_guard lock(m_events->mutex);
        end_page_length = m_events->end_page_length;
        end_page_reading = m_events->end_page_reading;
    }
    if (end_page_length >= 0) {
        m_figure = end_page_length;
    } else if (!end_page_reading && m_state != State::Stopped && m_state != State::Ended) {
        if (std::optional<std::int64_t> duration = demuxed_length())
            m_figure = *duration;
        else if (m_figure < 0)
            m_figure = length_from_size().value_or(-1);
    }
    std::lock_guard lock(m_events->mutex);
    if (m_events->decoded_all)
        m_duration = m_events->decoded_end;
    else if (m_figure >= 0)
        m_duration = std::max(m_figure, m_events->decoded_end);
    else if (m_duration >= 0)
        m_duration = std::max(m_duration, m_events->decoded_end);
    return m_duration >= 0;
}

std::optional<std::int64_t> UrlStream::demuxed_length()
{
    // Asked of the element that feeds the output, the question goes up
    // through the decoder, which answers with its estimate when no element
    // above it knows; so it goes to the decoder's upstream peer instead.
    auto converter_input = adopt_gst(gst_element_get_static_pad(m_converter, "sink"));
    auto decoded_output = adopt_gst(gst_pad_get_peer(converter_input.get()));
    GstOwner<GstPad> feeding;
    if (decoded_output && GST_IS_GHOST_PAD(decoded_output.get()))
        feeding = adopt_gst(gst_ghost_pad_get_target(GST_GHOST_PAD(decoded_output.get())));
    auto feeder = adopt_gst(feeding ? gst_pad_get_parent_element(feeding.get()) : nullptr);
    GstOwner<GstPad> asking;
    if (is_decoder(feeder.get()))
        asking = adopt_gst(gst_element_get_static_pad(feeder.get(), "sink"));
    else
        asking = std::move(converter_input);
    gint64 duration = -1;
    if (!asking || !gst_pad_peer_query_duration(asking.get(), GST_FORMAT_TIME, &duration) || duration < 0)
        return std::nullopt;
    return duration;
}

std::optional<std::int64_t> UrlStream::length_from_size()
{
    guint bitrate = 0;
    {
        std::lock_guard lock(m_events->mutex);
        if (m_events->mpeg_audio)
            bitrate = m_events->first_frame_bitrate;
    }
    if (bitrate == 0)
        return std::nullopt;
    // Asked of the decoder's output, the question goes up to the source, and
    // a tag reader on the way (ID3) leaves its tags out of the size.
    auto decoded_pad = adopt_gst(gst_element_get_static_pad(m_converter, "sink"));
    gint64 bytes = -1;
    if (!gst_pad_peer_query_duration(decoded_pad.get(), GST_FORMAT_BYTES, &bytes) || bytes <= 0)
        return std::nullopt;
    return static_cast<std::int64_t>(gst_util_uint64_scale(static_cast<guint64>(bytes), 8 * GST_SECOND, bitrate));
}

bool UrlStream::seek(std::int64_t position, std::chrono::steady_clock::time_point deadline)
{
    if (!gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, position))
        return false;
    // Until the audio from the new position has reached the sink, the
    // position asked for is the old one or none.
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    gst_element_get_state(m_pipeline.get(), nullptr, nullptr, left.count() > 0 ? GstClockTime(left.count()) : 0);
    return true;
}

void UrlStream::take_down()
{
    {
        std::lock_guard lock(m_events->mutex);
        m_events->taking_down = true;
        m_events->changed.notify_all();
    }
    // Cancels a connection under way and joins the streaming threads.
    gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

void UrlStream::begin_play_through()
{
    std::lock_guard lock(m_events->mutex);
    ++m_events->play_through;
    m_events->end_noticed = false;
}

void UrlStream::watch_end(EndNotice notice)
{
    std::unique_lock lock(m_events->mutex);
    m_events->notice_end = std::move(notice);
    if (!m_events->end_noticed)
        return;
    EndNotice copy = m_events->notice_end;
    std::uint64_t play_through = m_events->play_through;
    lock.unlock();
    notice_end(&copy, play_through);
}

bool UrlStream::settle_end(std::uint64_t play_through)
{
    std::lock_guard control(m_control);
    {
        std::lock_guard lock(m_events->mutex);
        if (play_through != m_events->play_through || !m_events->end_noticed)
            return false;
    }
    if (m_state != State::Playing && m_state != State::Paused)
        return false;
    known_length();
    gint64 position = 0;
    if (gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &position))
        m_position = position;
    take_down();
    m_state = State::Ended;
    return true;
}

int UrlStream::play(bool restart)
{
    std::lock_guard control(m_control);
    auto deadline = open_deadline();
    switch (m_state) {
    case State::Ready:
        break;
    case State::Paused:
    case State::Playing:
        if (restart) {
            begin_play_through();
            m_position = 0;
            // A server that takes no byte ranges cannot seek: open it anew.
            if (!seek(0, deadline)) {
                take_down();
                if (int error = preroll(deadline); error != BASS_OK) {
                    m_state = State::Stopped;
                    return error;
                }
            }
        }
        break;
    case State::Ended:
        if (!restart)
            return BASS_OK;
        [[fallthrough]];
    case State::Stopped:
        begin_play_through();
        if (int error = preroll(deadline); error != BASS_OK)
            return error;
        if (restart)
            m_position = 0;
        else if (m_position > 0)
            seek(m_position, deadline);
        break;
    }
    gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
    m_state = State::Playing;
    return BASS_OK;
}

int UrlStream::pause()
{
    std::lock_guard control(m_control);
    if (m_state != State::Playing)
        return BASS_ERROR_NOTPLAYING;
    gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    m_state = State::Paused;
    return BASS_OK;
}

void UrlStream::stop()
{
    std::lock_guard control(m_control);
    if (m_state == State::Stopped || m_state == State::Ended)
        return;
    gint64 position = 0;
    if (gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &position))
        m_position = position;
    begin_play_through();
    take_down();
    m_state = State::Stopped;
}

QWORD UrlStream::position()
{
    std::lock_guard control(m_control);
    gint64 position = 0;
    if (m_state != State::Stopped && m_state != State::Ended
        && gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &position) && position >= 0)
        m_position = position;
    return to_bytes(m_position);
}

Result<QWORD> UrlStream::length()
{
    std::lock_guard control(m_control);
    if (!known_length())
        return Result<QWORD>::failure(BASS_ERROR_NOTAVAIL);
    return to_bytes(m_duration);
}

double UrlStream::bytes_to_seconds(QWORD bytes) const
{
    return static_cast<double>(bytes) / (static_cast<double>(m_rate) * m_channels * 2);
}

QWORD UrlStream::to_bytes(std::int64_t nanoseconds) const
{
    QWORD frames = gst_util_uint64_scale(static_cast<guint64>(nanoseconds), m_rate, GST_SECOND);
    return frames * static_cast<QWORD>(m_channels) * 2;
}

}
