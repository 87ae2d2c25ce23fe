#pragma once

// Owners of the GStreamer and GLib objects the audio layer holds: each frees
// its object when it goes, none can be copied. Nothing outside platform/bass
// sees these types.

#include <gst/gst.h>

#include <memory>

namespace bass {

struct GstObjectRelease {
    void operator()(void* object) const { gst_object_unref(object); }
};

// A reference to a GstObject (an element, a pad, a bus).
template <typename T>
using GstOwner = std::unique_ptr<T, GstObjectRelease>;

// Takes a newly made object (a floating reference, as the factories give it).
template <typename T>
GstOwner<T> own_floating(T* object)
{
    if (object)
        gst_object_ref_sink(object);
    return GstOwner<T>(object);
}

// Takes a full reference, as the getters that return one give it.
template <typename T>
GstOwner<T> adopt_gst(T* object)
{
    return GstOwner<T>(object);
}

struct GstCapsRelease {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
using CapsOwner = std::unique_ptr<GstCaps, GstCapsRelease>;

struct GErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorOwner = std::unique_ptr<GError, GErrorRelease>;

struct GListRelease {
    void operator()(GList* list) const { gst_plugin_feature_list_free(list); }
};
// A list of plugin features with a reference on each.
using FeatureListOwner = std::unique_ptr<GList, GListRelease>;

}
