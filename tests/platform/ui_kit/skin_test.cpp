/*
 * Checks that encode_skin and decode_skin round-trip a skin's kind, name and images in their
 * order, and that decode_skin refuses bytes that break the layout anywhere. The test images are
 * filled in memory with Qt and encoded through a QBuffer, so no files are read or written.
 */
#include "platform/ui_kit/skin.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include "tests/platform/ui_kit/kit_application.h"

using namespace ui_kit;

namespace {

runtime::ByteSet encoded(QImage const& image, char const* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // Copies the bytes the image writer produced out of the QByteArray into the runtime's byte
    // type that encode_skin takes.
    return runtime::ByteSet(data.begin(), data.end());
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(Skin, RoundTripsItsKindNameAndImagesInOrder)
{
    auto bytes = encode_skin("超级按钮", "默认颜色超级按钮", { { "made_by", "test" } },
        { encoded(filled(49, 49, Qt::red), "PNG"), encoded(filled(29, 26, Qt::blue), "PNG") });
    auto skin = decode_skin(bytes);
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->kind, "超级按钮");
    EXPECT_EQ(skin->name, "默认颜色超级按钮");
    ASSERT_EQ(skin->images.size(), 2u);
    EXPECT_EQ(skin->images[0].size(), QSize(49, 49));
    // Pixel (3, 3) lies well inside the 49 × 49 image, so it shows that the red fill survived the
    // trip.
    EXPECT_EQ(skin->images[0].pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(skin->images[1].size(), QSize(29, 26));
}

TEST(Skin, RejectsBytesThatBreakTheLayout)
{
    auto const good = encode_skin("按钮", "b", {}, { encoded(filled(2, 2, Qt::red), "PNG") });
    // cut(n) keeps the first n bytes of the good skin, so each case that uses it breaks the layout
    // at a chosen place.
    auto cut = [&](std::size_t length) { return runtime::ByteSet(good.begin(), good.begin() + length); };
    auto with_trailer = good;
    with_trailer.push_back(0);
    auto wrong_magic = good;
    wrong_magic[0] = 'X';
    struct Case {
        char const* what;
        runtime::ByteSet bytes;
    } const cases[] = {
        { "empty", {} },
        { "wrong magic", wrong_magic },
        { "cut inside the info length", cut(6) },
        { "cut inside the image", cut(good.size() - 1) },
        { "a byte after the last image", with_trailer },
        { "an image that is no PNG", encode_skin("按钮", "b", {}, { encoded(filled(2, 2, Qt::red), "BMP") }) },
        { "an image of garbage", encode_skin("按钮", "b", {}, { runtime::ByteSet { 1, 2, 3 } }) },
    };
    kit_application();
    for (auto const& c : cases)
        EXPECT_FALSE(decode_skin(c.bytes)) << c.what;
    // The good skin is decoded last, so a false from any case above comes from the damage that
    // case carries and not from a broken encoder.
    EXPECT_TRUE(decode_skin(good));
}

}
