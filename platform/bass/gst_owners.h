#pragma once

// Owners of the GStreamer and GLib objects the audio layer holds: each frees
// its object when it goes, none can be copied. Nothing outside platform/bass
// sees these types.

#include <gst/gst.h>

#include "platform/handles/owned.h"

namespace bass {

// A reference to a GstObject (an element, a pad, a bus).
template <typename T>
using GstOwner = handles::Owned<T, gst_object_unref>;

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

using CapsOwner = handles::Owned<GstCaps, gst_caps_unref>;
using ErrorOwner = handles::Owned<GError, g_error_free>;
// A list of plugin features with a reference on each.
using FeatureListOwner = handles::Owned<GList, gst_plugin_feature_list_free>;

}
