#include "platform/bass/output_device.h"

#include "platform/bass/background_work.h"
#include "platform/bass/gst_owners.h"

#include <mutex>
#include <optional>
#include <string_view>

namespace bass {

namespace {

// Whether an element of the factory can open its device: a sound server that
// is not running or a card that is not there fails on the way to READY.
bool can_open(GstElementFactory* factory)
{
    auto sink = own_floating(gst_element_factory_create(factory, nullptr));
    if (!sink)
        return false;
    bool opened = gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return opened;
}

// Sinks that only relay to sound systems whose own sinks are tried as well:
// OpenAL plays through PulseAudio, ALSA, OSS or JACK, so it opens only where
// one of those, ranked above it, has opened already. Where none has, trying
// it would only fail out loud: OpenAL prints its error to the terminal, and
// so may the sound libraries it tries beneath (ALSA's own lines).
bool relays_to_other_sinks(GstElementFactory* factory)
{
    return std::string_view(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) == "openalsink";
}

// One after another, highest rank first: the first that opens wins, and the
// ones below it are never loaded.
std::string first_audio_sink_that_opens()
{
    FeatureListOwner factories(gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL));
    factories.reset(g_list_sort(factories.release(), gst_plugin_feature_rank_compare_func));
    for (GList* item = factories.get(); item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        if (!relays_to_other_sinks(factory) && can_open(factory))
            return gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    }
    return {};
}

// The default output chosen ahead of BASS_Init, until BASS_Init takes it.
std::mutex g_early_choice_mutex;
std::optional<std::shared_future<std::string>> g_early_choice;

// The early choice when there is one, else a choice started now.
std::shared_future<std::string> take_default_choice()
{
    {
        std::lock_guard lock(g_early_choice_mutex);
        if (g_early_choice) {
            auto choice = std::move(*g_early_choice);
            g_early_choice.reset();
            return choice;
        }
    }
    return start_in_background(first_audio_sink_that_opens);
}

}

void OutputDevice::start_choosing_default()
{
    std::lock_guard lock(g_early_choice_mutex);
    if (!g_early_choice)
        g_early_choice = start_in_background(first_audio_sink_that_opens);
}

Result<OutputDevice> OutputDevice::choose(int device)
{
    switch (device) {
    case BASS_DEVICE_DEFAULT:
    case 1:
        return OutputDevice(take_default_choice());
    case BASS_DEVICE_NOSOUND: {
        std::promise<std::string> silent;
        silent.set_value(std::string());
        return OutputDevice(silent.get_future().share());
    }
    default:
        return Result<OutputDevice>::failure(BASS_ERROR_DEVICE);
    }
}

GstOwner<GstElement> OutputDevice::make_sink() const
{
    if (!is_silent())
        return own_floating(gst_element_factory_make(factory().c_str(), nullptr));
    // Synchronised to the clock, so that a silent stream takes as long as a
    // heard one and its position moves in real time.
    auto sink = own_floating(gst_element_factory_make("fakesink", nullptr));
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

}
