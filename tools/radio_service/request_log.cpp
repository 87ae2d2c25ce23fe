/*
 * Parses request targets into a path and raw query pairs, formats log lines stamped with local
 * time to the millisecond, and keeps RequestLog's entries and output file behind one mutex.
 */
#include "tools/radio_service/request_log.h"

#include <ctime>

namespace radio {

std::optional<std::string> LoggedRequest::value(std::string_view key) const
{
    // A linear scan that returns the first match: for "?a=1&a=2", value("a") is "1".
    for (auto const& [name, value] : query)
        if (name == key)
            return value;
    return std::nullopt;
}

LoggedRequest logged_request(std::chrono::system_clock::time_point time, std::string method, std::string target)
{
    LoggedRequest request { time, std::move(method), std::move(target), {}, {} };
    std::size_t const question_mark = request.target.find('?');
    // substr with npos takes the whole target, so "/x" without "?" gets path "/x" and no pairs.
    request.path = request.target.substr(0, question_mark);
    if (question_mark == std::string::npos)
        return request;
    std::string_view rest = std::string_view(request.target).substr(question_mark + 1);
    while (!rest.empty()) {
        std::size_t const ampersand = rest.find('&');
        std::string_view pair = rest.substr(0, ampersand);
        // "a=1&&b" yields ("a","1"), skips the empty pair, then ("b","").
        rest = ampersand == std::string_view::npos ? std::string_view() : rest.substr(ampersand + 1);
        if (pair.empty())
            continue;
        // Only the first "=" splits, so "k=a=b" has the value "a=b".
        std::size_t const equals = pair.find('=');
        if (equals == std::string_view::npos)
            request.query.emplace_back(std::string(pair), std::string());
        else
            request.query.emplace_back(std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1)));
    }
    return request;
}

std::string log_line(LoggedRequest const& request)
{
    auto const seconds = std::chrono::time_point_cast<std::chrono::seconds>(request.time);
    // The milliseconds are what remains after the truncation to whole seconds.
    auto const milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(request.time - seconds).count();
    std::time_t const time = std::chrono::system_clock::to_time_t(seconds);
    std::tm local {};
    // localtime_r writes into the caller's struct, so requests logged at once on several threads
    // do not share a buffer.
    localtime_r(&time, &local);
    char stamp[40];
    std::size_t const length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The milliseconds are written right after the characters strftime wrote, e.g. "12:34:56" then
    // ".789".
    std::snprintf(stamp + length, sizeof stamp - length, ".%03d", static_cast<int>(milliseconds));
    return std::string(stamp) + " " + request.method + " " + request.target;
}

bool RequestLog::open(std::string const& path)
{
    std::lock_guard lock(m_mutex);
    // The old file is closed first, so a failed open leaves lines going to standard output.
    m_file.reset();
    if (path.empty())
        return true;
    m_file.reset(std::fopen(path.c_str(), "a"));
    return m_file != nullptr;
}

void RequestLog::record(LoggedRequest request)
{
    // The line is formatted before locking to keep the locked part short. The lock keeps the
    // output lines and the entries in the same order.
    std::string const line = log_line(request) + "\n";
    std::lock_guard lock(m_mutex);
    std::FILE* out = m_file ? m_file.get() : stdout;
    std::fputs(line.c_str(), out);
    std::fflush(out);
    m_entries.push_back(std::move(request));
}

std::vector<LoggedRequest> RequestLog::entries() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller reads it without holding the lock.
    return m_entries;
}

} // namespace radio
