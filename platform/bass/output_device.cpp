#include "platform/bass/output_device.h"

#include "platform/bass/gst_owners.h"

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

std::string first_audio_sink_that_opens()
{
    FeatureListOwner factories(gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL));
    factories.reset(g_list_sort(factories.release(), gst_plugin_feature_rank_compare_func));
    for (GList* item = factories.get(); item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        if (can_open(factory))
            return gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    }
    return {};
}

}

Result<OutputDevice> OutputDevice::choose(int device)
{
    switch (device) {
    case BASS_DEVICE_DEFAULT:
    case 1:
        return OutputDevice(first_audio_sink_that_opens());
    case BASS_DEVICE_NOSOUND:
        return OutputDevice(std::string());
    default:
        return Result<OutputDevice>::failure(BASS_ERROR_DEVICE);
    }
}

GstOwner<GstElement> OutputDevice::make_sink() const
{
    if (!is_silent())
        return own_floating(gst_element_factory_make(m_factory.c_str(), nullptr));
    // Synchronised to the clock, so that a silent stream takes as long as a
    // heard one and its position moves in real time.
    auto sink = own_floating(gst_element_factory_make("fakesink", nullptr));
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

}
