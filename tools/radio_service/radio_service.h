#pragma once

// The stand-in radio service: an HTTP server on 127.0.0.1 that answers the
// player's playlist requests with songs of a demo catalogue and serves their
// streams and covers. Tests run it in their own process; the radio_service
// tool runs it on its own.
//
//   GET /j/mine/playlist?type=...&sid=...   a playlist reply (JSON, UTF-8)
//   GET /song/<sid>.mp3                     a song's stream (audio/mpeg)
//   GET /cover/<sid>.jpg                    a song's cover (image/jpeg)
//   GET /                                   a short start page (HTML)
//
// Every request, whatever its path, is recorded and logged on arrival.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/radio_service/demo_catalogue.h"
#include "tools/radio_service/request_log.h"

namespace httplib {
class Server;
struct Response;
}

namespace radio {

class RadioStation;
struct DemoMedia;
struct SongMedia;

struct RadioServiceOptions {
    int port = 8765;          // 0 picks a free port; see RadioService::port()
    int songs_per_list = 3;   // songs in each playlist reply, at least 1
    double song_seconds = 30; // length of every song, more than 0 and at most 600
    std::string log_file;     // one line per request, appended; empty: standard output
    // Whether a song's stream goes out with its length (Content-Length, byte
    // ranges); without it, in chunks, as a live stream comes.
    bool stream_length_sent = true;
    // The host:port at which players reach it, when that is not its own (a
    // relay or a slow link in front of it): its replies' song and cover URLs
    // name it. Empty: its own.
    std::string reached_at;
};

// A playlist reply scripted by a test, used for the next playlist request in
// place of the service's own. The report that request carries is still
// recorded (likes, unlikes, trashes, the place in the catalogue).
struct ScriptedReply {
    std::optional<std::string> body = std::nullopt;    // sent as it is instead of the song list
    std::chrono::milliseconds delay { 0 };             // waited before answering
    int status = 200;                                  // the reply's HTTP status
};

class RadioService {
public:
    RadioService();
    // Stops the service if it runs.
    ~RadioService();
    RadioService(RadioService const&) = delete;
    RadioService& operator=(RadioService const&) = delete;

    // Makes the demo media (once per process and song length; the covers are
    // drawn on the calling thread, see GuiApplicationScope), binds 127.0.0.1
    // and serves on threads of its own. Returns nullopt once it listens, else
    // why it does not (bad options, a port in use, a log file that cannot be
    // opened, media that cannot be made, already running).
    std::optional<std::string> start(RadioServiceOptions const& options);

    // The port it listens on, or 0 when it does not run.
    int port() const;
    // "127.0.0.1:<port>", the form of the player's service address.
    std::string host() const;
    // "http://127.0.0.1:<port>", or "http://" and the `reached_at` of its
    // options: the prefix of its songs' URLs.
    std::string base_url() const;

    // The songs it serves, with the liked flags they started with.
    std::vector<DemoSong> catalogue() const;

    // Every request received since start, oldest first.
    std::vector<LoggedRequest> request_log() const;

    // Queues a reply for the next playlist request that has none yet; replies
    // are used in the order queued.
    void queue_reply(ScriptedReply reply);

    // Stops listening, cuts every waiting scripted delay short (that request
    // gets no reply), and returns once the server's threads have ended. Safe
    // to call when not running. The request log stays readable.
    void stop();

private:
    struct Reply {
        int status = 200;
        std::string body;
    };
    // The reply to one playlist request, or nullopt when the service stops
    // during its scripted delay.
    std::optional<Reply> playlist_reply_for(std::string const& target);
    // Answers with one file of the song `sid`, or 404 when there is no such
    // song: with its length, or in chunks without it.
    void serve_media(std::string const& sid, std::string SongMedia::*file, char const* content_type,
        bool length_sent, httplib::Response& response) const;
    std::string start_page() const;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_listener;
    int m_port = 0;
    RadioServiceOptions m_options;
    std::shared_ptr<DemoMedia const> m_media;
    std::unique_ptr<RequestLog> m_log;

    mutable std::mutex m_mutex; // guards what follows
    std::condition_variable m_stopping_changed;
    bool m_stopping = false;
    std::unique_ptr<RadioStation> m_station;
    std::deque<ScriptedReply> m_scripted_replies;
};

} // namespace radio
