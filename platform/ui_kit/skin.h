#pragma once

// The kit's skins: a set of PNG images and a short information list, carried
// as one byte set (a unit's skin property).
//
// Layout, integers 32-bit little-endian:
//   "LTSK"                       four bytes
//   info length, info            GBK text lines "key=value" ended by CR LF;
//                                "kind" and "name" are the kit's, any other
//                                item is for the skin's authors
//   image count, then per image  its byte count and its PNG bytes
// Nothing may follow the last image.

#include <QImage>

#include <optional>
#include <vector>

#include "platform/runtime/types.h"

namespace ui_kit {

struct Skin {
    runtime::Text kind; // the kind of unit it is made for, e.g. "按钮"
    runtime::Text name;
    std::vector<QImage> images;
};

// The skin bytes of a kind, a name, further information items and encoded
// PNG images.
runtime::ByteSet encode_skin(runtime::Text const& kind, runtime::Text const& name,
    std::vector<std::pair<runtime::Text, runtime::Text>> const& other_items,
    std::vector<runtime::ByteSet> const& png_images);

// The skin that the bytes hold; nothing when they break the layout or an
// image does not decode as PNG.
std::optional<Skin> decode_skin(runtime::ByteSet const& bytes);

}
