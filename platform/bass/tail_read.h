#pragma once

// The last bytes of a file on an http or https server, read in the
// background with a range request of their own, through a pipeline of their
// own beside the stream's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bass {

class TailRead {
public:
    // Called once, on a GStreamer streaming thread (or inside start, when
    // the read fails at once): with the file's bytes
    // from the offset to its end, or with nothing when they cannot be had (no
    // answer in time, an error status, a server that ignores the range, a
    // body that does not end where the file should). It must not call the
    // TailRead, nor take a lock that start's caller holds.
    using Done = std::function<void(std::optional<std::string> tail)>;

    // Starts reading `url` from `offset` to `size`, the file's length as its
    // server announced it. Null when the read cannot start. Any thread.
    static std::unique_ptr<TailRead> start(std::string const& url, std::uint64_t offset, std::uint64_t size, Done done);

    // Stops a read that is still going; `done` does not run after this
    // returns. It does not wait for the server: a read whose answer has not
    // come yet is stopped on a thread of its own once it has come, or the
    // source has given up on it. Not from inside `done`.
    ~TailRead();
    TailRead(TailRead const&) = delete;
    TailRead& operator=(TailRead const&) = delete;

    struct State;

private:
    TailRead() = default;

    std::shared_ptr<State> m_state;
};

}
