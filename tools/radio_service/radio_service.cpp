#include "tools/radio_service/radio_service.h"

#include <algorithm>
#include <cmath>

#include <sys/socket.h>

#include <httplib.h>

#include "tools/radio_service/demo_media.h"
#include "tools/radio_service/playlist_reply.h"
#include "tools/radio_service/radio_station.h"

namespace radio {

namespace {

constexpr char k_listen_address[] = "127.0.0.1";
constexpr auto k_listen_wait = std::chrono::seconds(5);

// Escapes the characters that matter in element text and in double-quoted attributes, since the
// start page puts URLs inside href="..." and titles and artists in text.
std::string html_escape(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Returns the first failed check as a message. The song length test is written negated so that a
// NaN, for which both comparisons are false, is refused too. For example, 0 fails and 600 passes.
std::optional<std::string> check_options(RadioServiceOptions const& options)
{
    if (options.port < 0 || options.port > 65535)
        return "the port must lie between 0 and 65535";
    if (options.songs_per_list < 1)
        return "a list must hold at least one song";
    if (!(options.song_seconds > 0 && options.song_seconds <= 600))
        return "a song must last more than 0 and at most 600 seconds";
    return std::nullopt;
}

} // namespace

RadioService::RadioService() = default;

RadioService::~RadioService()
{
    stop();
}

std::optional<std::string> RadioService::start(RadioServiceOptions const& options)
{
    // m_server is set only once a start has fully succeeded and is cleared by stop, so it marks a
    // running service.
    if (m_server)
        return "the service already runs";
    if (auto failure = check_options(options))
        return failure;

    // The log and the media are prepared before binding, so a failure here leaves no socket open
    // and no member changed.
    auto log = std::make_unique<RequestLog>();
    if (!log->open(options.log_file))
        return "cannot open the log file " + options.log_file;
    DemoMediaResult made = demo_media(options.song_seconds);
    if (!made.media)
        return made.failure;

    auto server = std::make_unique<httplib::Server>();
    // The library's default also sets SO_REUSEPORT, with which a second
    // service could share a port in use and take half of its requests. Only
    // SO_REUSEADDR: a restart may take the port back at once, a port in use
    // is refused.
    server->set_socket_options([](socket_t socket) {
        int const yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The library's wait for a connection's next request does not notice
    // stop(), so an idle kept-alive connection (a player that has read its
    // stream) would hold stop() for the whole keep-alive time. Every
    // connection serves one request and says "Connection: close"; a client
    // that connects and sends nothing is given one second.
    server->set_keep_alive_max_count(1);
    server->set_keep_alive_timeout(1);
    // Port 0 asks the library for any free port and yields it, or -1 on failure. A fixed port
    // yields itself on success, else -1, so one test of port <= 0 covers both cases.
    int const port = options.port == 0
        ? server->bind_to_any_port(k_listen_address)
        : (server->bind_to_port(k_listen_address, options.port) ? options.port : -1);
    if (port <= 0)
        return "cannot listen on " + std::string(k_listen_address) + ":" + std::to_string(options.port);

    // Members are set only after the port is bound, so an earlier failure leaves the previous
    // run's state as it was.
    m_options = options;
    m_port = port;
    m_media = std::move(made.media);
    m_log = std::move(log);
    {
        std::lock_guard lock(m_mutex);
        // Clearing m_stopping lets delays wait again after an earlier stop. A fresh RadioStation
        // resets liked flags, trashes and the list position. Replies queued before this start are
        // dropped.
        m_stopping = false;
        m_station = std::make_unique<RadioStation>(demo_catalogue(), options.songs_per_list);
        m_scripted_replies.clear();
    }

    // Returning Unhandled passes the request on to routing, so paths that no route matches are
    // logged as well.
    server->set_pre_routing_handler([this](httplib::Request const& request, httplib::Response&) {
        m_log->record(logged_request(std::chrono::system_clock::now(), request.method, request.target));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server->Get("/", [this](httplib::Request const&, httplib::Response& response) {
        response.set_content(start_page(), "text/html; charset=utf-8");
    });
    server->Get("/j/mine/playlist", [this](httplib::Request const& request, httplib::Response& response) {
        std::optional<Reply> reply = playlist_reply_for(request.target);
        if (!reply) {
            // A missing reply means stop interrupted a scripted delay, and the client gets 503.
            response.status = 503;
            return;
        }
        response.status = reply->status;
        response.set_content(reply->body, "application/json; charset=utf-8");
    });
    // The route only matches digit sids. matches[1] is the captured sid, e.g. "42" for
    // /song/42.mp3.
    server->Get(R"(/song/(\d+)\.mp3)", [this](httplib::Request const& request, httplib::Response& response) {
        serve_media(request.matches[1], &SongMedia::mp3, "audio/mpeg", m_options.stream_length_sent, response);
    });
    server->Get(R"(/cover/(\d+)\.jpg)", [this](httplib::Request const& request, httplib::Response& response) {
        serve_media(request.matches[1], &SongMedia::cover, "image/jpeg", /*length_sent=*/true, response);
    });

    m_server = std::move(server);
    // The thread holds a raw pointer; stop joins the thread before resetting m_server, so the
    // server outlives it.
    m_listener = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs, so wait for it.
    auto const deadline = std::chrono::steady_clock::now() + k_listen_wait;
    while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // stop() runs with m_server set, so it stops the server, joins the thread and resets it, and a
    // failed start leaves nothing running.
    if (!m_server->is_running()) {
        stop();
        return "the server did not start listening";
    }
    return std::nullopt;
}

std::optional<RadioService::Reply> RadioService::playlist_reply_for(std::string const& target)
{
    // Reuses the log's parser only to split the query; the time is unused and values are not
    // URL-decoded. A missing "type" becomes "", which is no report type.
    LoggedRequest const request = logged_request({}, "GET", target);
    std::string const type = request.value("type").value_or("");
    std::string const sid = request.value("sid").value_or("");

    std::unique_lock lock(m_mutex);
    std::optional<ScriptedReply> scripted;
    // The scripted reply is taken whatever the type, so even a request that ends with 400 uses it
    // up. Taking it under the same lock as the station keeps concurrent requests in queue order.
    if (!m_scripted_replies.empty()) {
        scripted = std::move(m_scripted_replies.front());
        m_scripted_replies.pop_front();
    }
    bool const known_type = RadioStation::is_report_type(type);
    std::vector<DemoSong> songs;
    // The report reaches the station even when a scripted body will replace the list, so likes,
    // trashes and the list position still advance.
    if (known_type)
        songs = m_station->answer(type, sid);

    if (scripted && scripted->delay.count() > 0) {
        // wait_for releases the lock while it waits and returns early once stop sets m_stopping.
        // Other requests and queue_reply can therefore proceed during a delay.
        m_stopping_changed.wait_for(lock, scripted->delay, [this] { return m_stopping; });
        if (m_stopping)
            return std::nullopt;
    }
    lock.unlock();

    // A scripted body is sent with its scripted status before the type is checked, so it also
    // answers a request of unknown type.
    if (scripted && scripted->body)
        return Reply { scripted->status, *scripted->body };
    if (!known_type)
        return Reply { 400, R"({"r":1,"err":"unknown report type"})" };
    // lround rounds halves away from zero: 29.5 seconds gives 30, 30.4 gives 30.
    int const seconds = static_cast<int>(std::lround(m_options.song_seconds));
    // A scripted reply without a body still sets the status, e.g. 500 with the real song list.
    return Reply { scripted ? scripted->status : 200, playlist_reply(songs, base_url(), seconds) };
}

void RadioService::serve_media(std::string const& sid, std::string SongMedia::*file, char const* content_type,
    bool length_sent, httplib::Response& response) const
{
    auto found = m_media->by_sid.find(sid);
    if (found == m_media->by_sid.end()) {
        response.status = 404;
        return;
    }
    // With its length, the whole file goes out in one response carrying Content-Length.
    if (length_sent) {
        response.set_content(found->second.*file, content_type);
        return;
    }
    // The provider holds a share of the media: a transfer may outlast a stop.
    response.set_chunked_content_provider(content_type,
        [media = m_media, bytes = &(found->second.*file)](std::size_t offset, httplib::DataSink& sink) {
            if (offset < bytes->size())
                sink.write(bytes->data() + offset, std::min<std::size_t>(16384, bytes->size() - offset));
            else
                sink.done();
            return true;
        });
}

std::string RadioService::start_page() const
{
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>岚桐FM</title></head>\n"
                       "<body><h1>岚桐FM</h1>\n<p>The stand-in radio service is on the air.</p>\n<ul>\n";
    // The page lists demo_catalogue() as it starts, not the liked flags changed by reports.
    for (DemoSong const& song : demo_catalogue())
        page += "<li><a href=\"" + html_escape(song_stream_url(base_url(), song)) + "\">"
            + html_escape(song.title) + "</a> – " + html_escape(song.artist) + "</li>\n";
    return page + "</ul></body></html>\n";
}

int RadioService::port() const
{
    // Answers 0 whenever no server runs, whatever m_port last held.
    return m_server ? m_port : 0;
}

std::string RadioService::host() const
{
    return std::string(k_listen_address) + ":" + std::to_string(port());
}

std::string RadioService::base_url() const
{
    return "http://" + (m_options.reached_at.empty() ? host() : m_options.reached_at);
}

std::vector<DemoSong> RadioService::catalogue() const
{
    return demo_catalogue();
}

std::vector<LoggedRequest> RadioService::request_log() const
{
    // m_log is null only before the first start; stop keeps it, so the log stays readable
    // afterwards.
    return m_log ? m_log->entries() : std::vector<LoggedRequest> {};
}

void RadioService::queue_reply(ScriptedReply reply)
{
    std::lock_guard lock(m_mutex);
    m_scripted_replies.push_back(std::move(reply));
}

void RadioService::stop()
{
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag under the mutex means a waiter cannot check the predicate, miss the
        // change and then sleep through the notification.
        m_stopping = true;
    }
    // Delayed handlers are woken before the server stops, so their threads can finish and stop()
    // is not held for the rest of a delay.
    m_stopping_changed.notify_all();
    m_server->stop();
    if (m_listener.joinable())
        m_listener.join();
    m_server.reset();
    // m_options, m_media and m_log stay as they are; a next start replaces them.
    m_port = 0;
}

} // namespace radio
