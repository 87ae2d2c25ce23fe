#pragma once

// Audio made in the test and served over HTTP from 127.0.0.1, for the tests
// and the benchmark of the audio library.

#include <memory>
#include <string>

namespace test_support {

// Containers and codecs that encode_audio can write.
enum class AudioFormat {
    Mp3,       // MPEG-1 layer 3, constant bit rate, without a header that gives its length
    Mp3Vbr,    // MPEG-1 layer 3, variable bit rate, its length in the header of its first frame
    OggVorbis, // Vorbis in Ogg
    M4aAac,    // AAC in an MP4 file whose index comes last
    Wav,       // 16-bit PCM in a RIFF WAVE file
    // A tone in Vorbis in Ogg at the lowest quality: about 6.5 kbit/s at
    // 16 kHz mono, 9 kbit/s at 22.05 kHz mono.
    OggVorbisLowRate,
    OggOpus,        // Opus in Ogg at 128 kbit/s; `rate` 8, 12, 16, 24 or 48 kHz
    OggOpusLowRate, // Opus in Ogg at 6 kbit/s (7 kbit/s with its pages)
};

// Exactly `seconds` (a multiple of 0.1) of pink noise at `rate` Hz with
// `channels` channels, encoded in memory (noise, so that the encoders make
// files of a real song's bit rate; a tone for the low-rate formats); empty
// when the encoder is missing.
std::string encode_audio(AudioFormat format, double seconds, int rate = 44100, int channels = 2);

// The seconds of audio that GStreamer decodes from `body`, counted in
// samples, when the body comes as a network stream comes, from its start to
// its end: a file whose last pages claim an earlier end is decoded whole,
// not cut there. A negative number when it decodes none.
double decoded_seconds(std::string const& body);

// An HTTP server on 127.0.0.1 at a free port, serving bodies registered by
// path. "/no-answer" accepts the request and never answers, until the server
// is destroyed (at the latest after 30 seconds). The server stops when the
// object is destroyed.
class AudioTestServer {
public:
    AudioTestServer();
    ~AudioTestServer();

    AudioTestServer(AudioTestServer const&) = delete;
    AudioTestServer& operator=(AudioTestServer const&) = delete;

    // Serves `body` at `path` (with byte ranges), from now on.
    void serve(std::string const& path, std::string body, std::string content_type);
    // Serves `body` at `path` in chunks, without its length and without byte
    // ranges, as a live stream comes.
    void serve_streamed(std::string const& path, std::string body, std::string content_type);

    // "http://127.0.0.1:<port><path>".
    std::string url(std::string const& path) const;
    int port() const;

private:
    struct Inner;
    std::unique_ptr<Inner> m_inner;
};

}
