/*
 * Checks how artwork bytes become small thumbnails and a tint colour, and what happens when they
 * cannot. Images are encoded in memory, and pngClaiming rewrites the size in a real PNG header so
 * that huge dimensions can be tested without huge files. The later tests cover the average colour,
 * the fallback when decoding fails, and the built-in demo picture.
 */
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "media/artwork.h"
#include "media_test_support.h"

using namespace perchlight;
using namespace media_test;

namespace {

// The CRC-32 that PNG chunks use, worked out bit by bit. The subtraction gives a mask of all ones
// when the lowest bit is set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast keeps a negative char from spreading its sign over the upper bits.
        crc ^= static_cast<std::uint8_t>(byte);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores numbers with the highest byte first, so i = 0 takes bits 24 to 31. The array must
// already reach at + 3.
void putBigEndian(QByteArray& bytes, int at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// A real PNG whose header claims another size (with a valid checksum), the
// way a decompression bomb announces itself.
QByteArray pngClaiming(std::uint32_t width, std::uint32_t height) {
    QByteArray png = encodedImage(filledImage(4, 4, Qt::red));
    // Signature (8), then the IHDR chunk: length (4), type (4), data (13), CRC (4).
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    // Comes last because the checksum covers the new width and height: 17 bytes from offset 12,
    // the chunk type and its data.
    putBigEndian(png, 29, crc32(png.mid(12, 17)));
    return png;
}

}  // namespace

class ArtworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }
};

TEST_F(ArtworkTest, ThumbnailsFitIn256PixelsWithoutUpscaling) {
    const auto wide = artworkThumbnail(encodedImage(filledImage(3000, 1000, Qt::blue), "JPEG"));
    ASSERT_TRUE(wide);
    // 3000 shrinks to 256 and 1000 by the same factor to 85.3, which gives 85.
    EXPECT_EQ(wide->size(), QSize(256, 85));
    EXPECT_EQ(wide->devicePixelRatio(), 1.0);

    const auto tall = artworkThumbnail(encodedImage(filledImage(300, 1200, Qt::blue)));
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), QSize(64, 256));

    const auto small = artworkThumbnail(encodedImage(filledImage(40, 30, Qt::blue)));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(40, 30));
}

TEST_F(ArtworkTest, ByteLimitIsInclusive) {
    QByteArray atLimit = encodedImage(filledImage(8, 8, Qt::green));
    // Pads to exactly the limit, so the single byte added later is what tips it over.
    atLimit.append(QByteArray(artworkByteLimit - atLimit.size(), '\0'));  // trailing bytes after the image
    ASSERT_EQ(atLimit.size(), 9 * 1024 * 1024);
    EXPECT_TRUE(artworkThumbnail(atLimit));
    atLimit.append('\0');
    EXPECT_FALSE(artworkThumbnail(atLimit));
}

TEST_F(ArtworkTest, RefusesWhatIsNoImageOrAbsurdlyLarge) {
    EXPECT_FALSE(artworkThumbnail(QByteArray()));
    EXPECT_FALSE(artworkThumbnail(QByteArray("definitely not an image")));
    EXPECT_TRUE(artworkThumbnail(pngClaiming(4, 4))) << "the patched header itself is valid";
    EXPECT_FALSE(artworkThumbnail(pngClaiming(100000, 100000)));
    // Only 80,000 pixels in all, so the pixel count cannot be the reason; 6001 by 6001 is about 36
    // million.
    EXPECT_FALSE(artworkThumbnail(pngClaiming(20000, 4))) << "one side beyond the limit";
    EXPECT_FALSE(artworkThumbnail(pngClaiming(6001, 6001))) << "too many pixels";
}

TEST_F(ArtworkTest, AverageColourIsOpaqueAndWeighsOnlyVisiblePixels) {
    QImage halves(10, 10, QImage::Format_ARGB32);
    halves.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x) halves.setPixelColor(x, y, Qt::black);
    const auto grey = averageColor(halves);
    ASSERT_TRUE(grey);
    // Half black and half white averages 127.5, so rounding either way must pass.
    EXPECT_NEAR(grey->red(), 128, 1);
    EXPECT_EQ(grey->alpha(), 255);

    QImage faint(10, 10, QImage::Format_ARGB32);
    faint.fill(Qt::transparent);
    // One faint red pixel among 99 clear ones. A plain average would put red near 3; above 240 is
    // reached only when pixels are weighted by their alpha.
    faint.setPixelColor(3, 3, QColor(255, 0, 0, 40));
    const auto red = averageColor(faint);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->alpha(), 255);
    EXPECT_GT(red->red(), 240);
    EXPECT_LT(red->green(), 10);

    // Without a visible pixel there is no weight to divide by, so the answer is empty rather than
    // black.
    EXPECT_FALSE(averageColor(filledImage(5, 5, Qt::transparent)));
    EXPECT_FALSE(averageColor(QImage()));
}

TEST_F(ArtworkTest, DecodeArtworkFallsBackToNoImageAndOrange) {
    const auto good = decodeArtwork(encodedImage(filledImage(20, 20, QColor(10, 200, 30))).toBase64().toStdString());
    EXPECT_FALSE(good.image.isNull());
    EXPECT_NEAR(good.tint.green(), 200, 2);

    for (const std::string text : {"***not base64***", "aGVsbG8=" /* "hello": no image */, ""}) {
        const auto bad = decodeArtwork(text);
        EXPECT_TRUE(bad.image.isNull()) << text;
        EXPECT_EQ(bad.tint, systemOrangeColor()) << text;
    }
}

TEST_F(ArtworkTest, DemoArtworkIsDrawnOnce) {
    const QImage& image = demoArtwork();
    EXPECT_EQ(image.size(), QSize(256, 256));
    // The same address twice proves that the picture is kept, not drawn again.
    EXPECT_EQ(&image, &demoArtwork());
    // The sky in the top right corner, the front hill at the bottom.
    const QColor sky = image.pixelColor(250, 5);
    EXPECT_NEAR(sky.redF(), 0.87, 0.02);
    EXPECT_NEAR(sky.blueF(), 0.46, 0.02);
    const QColor hill = image.pixelColor(128, 254);
    EXPECT_NEAR(hill.redF(), 0.32, 0.02);
}
