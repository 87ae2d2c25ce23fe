#pragma once

// The service's record of the requests it received, kept for tests and
// written one line per request to a log.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/handles/owned.h"

namespace radio {

struct LoggedRequest {
    std::chrono::system_clock::time_point time; // when it arrived
    std::string method;                         // "GET"
    std::string target;                         // path and query as sent
    std::string path;                           // the target up to "?"
    // The query's pairs in the order sent, exactly as sent (not decoded). A
    // pair without "=" has an empty value; empty pairs ("&&") are skipped.
    std::vector<std::pair<std::string, std::string>> query;

    // The value of the first pair named `key`, or nullopt when none is.
    std::optional<std::string> value(std::string_view key) const;
};

// Splits a request target into path and query pairs.
LoggedRequest logged_request(std::chrono::system_clock::time_point time, std::string method, std::string target);

// "2024-05-01 12:34:56.789 GET /j/mine/playlist?type=n&sid=...": local time
// with milliseconds, the method and the target as sent, no line end.
std::string log_line(LoggedRequest const& request);

// Keeps every request and writes its log line, flushed at once, to a file or
// to standard output. Any thread may call it.
class RequestLog {
public:
    RequestLog() = default;
    RequestLog(RequestLog const&) = delete;
    RequestLog& operator=(RequestLog const&) = delete;

    // Appends the lines to `path` from now on, or writes them to standard
    // output when `path` is empty. False when the file cannot be opened.
    bool open(std::string const& path);

    void record(LoggedRequest request);
    std::vector<LoggedRequest> entries() const;

private:
    mutable std::mutex m_mutex;
    std::vector<LoggedRequest> m_entries;
    handles::Owned<std::FILE, std::fclose> m_file; // null writes to standard output
};

} // namespace radio
