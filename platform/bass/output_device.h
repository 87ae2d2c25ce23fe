#pragma once

// Where the streams' sound goes: the kind of sink element that each stream
// makes for itself, chosen once when the library starts.

#include <gst/gst.h>

#include <future>
#include <string>

#include "platform/bass/gst_owners.h"
#include "platform/bass/result.h"

namespace bass {

class OutputDevice {
public:
    // The output for a device number of BASS_Init: the system's default
    // output for -1 and 1, the first audio sink of the installed ones (highest
    // rank first) that can be opened, or the silent sink when none can; the
    // silent sink for 0. BASS_ERROR_DEVICE for any other number. GStreamer
    // must be initialised. Trying the sinks prints nothing: a sink that only
    // relays to the others (OpenAL) is left out.
    //
    // Trying the sinks takes tens of milliseconds (each that fails to reach
    // its sound server or card), so for the default output they are tried on
    // a thread of their own and the first stream's sink waits for the answer:
    // the program's start goes on meanwhile.
    static Result<OutputDevice> choose(int device);

    // Starts choosing the default output ahead of the first choose(-1),
    // which then takes this choice; the choices after it are made afresh.
    // GStreamer must be initialised. Any thread; once is enough.
    static void start_choosing_default();

    // A new sink element; null when the element cannot be made.
    GstOwner<GstElement> make_sink() const;

    // Whether the output is the silent sink, which plays in real time too.
    bool is_silent() const { return factory().empty(); }

private:
    explicit OutputDevice(std::shared_future<std::string> factory)
        : m_factory(std::move(factory))
    {
    }

    // Waits for the sinks to have been tried.
    std::string const& factory() const { return m_factory.get(); }

    // The element factory of the sink; empty for the silent sink.
    std::shared_future<std::string> m_factory;
};

}
