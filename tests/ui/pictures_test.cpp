/*
 * Checks the program's pictures by rendering them and reading their pixels: three picture lists,
 * the application icon and the background tile. One fixture runs its tests once for each row of
 * kLists, and the row says how many pictures the list must give and how large. The results are
 * turned into QImage and judged by alpha, colour or byte content, so no reference images are
 * needed. The plain tests at the end cover the two kind lists by their place in kLists, then the
 * icon and the tile.
 */
#include "assets/pictures.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace qrn;

namespace {

struct ListCase {
    PictureList list;
    const char *name;
    int count;
    int size;
};

// KindPicturesTest picks rows 1 and 2 by index, so a new or moved row must leave the two hybrid
// lists there or change that test too.
const ListCase kLists[] = {
    {PictureList::Main, "imlMain", 23, 16},
    {PictureList::Hybrids, "imlHybrids", 10, 20},
    {PictureList::Hybrids48, "imlHybrids_48", 10, 48},
};

// Counts pixels of full alpha only, so soft edges do not help a picture pass. The callers want at
// least an eighth of the square: 32 of 256 pixels at size 16, 288 of 2304 at size 48.
int OpaquePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) == 255;
    return n;
}

// One fully clear corner is enough, so a picture may reach into the other three. The image must
// not be empty, or r and b would be -1.
bool HasTransparentCorner(const QImage &image)
{
    const int r = image.width() - 1, b = image.height() - 1;
    for (QPoint p : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
        if (qAlpha(image.pixel(p)) == 0)
            return true;
    return false;
}

class PictureListTest : public ::testing::TestWithParam<ListCase> {};

} // namespace

TEST_P(PictureListTest, ListHasItsStatedCountAndSize)
{
    const ListCase &c = GetParam();
    EXPECT_EQ(PictureCount(c.list), c.count);
    EXPECT_EQ(PictureSize(c.list), c.size);
}

TEST_P(PictureListTest, EveryIndexIsADrawnPictureOnATransparentGround)
{
    const ListCase &c = GetParam();
    for (int i = 0; i < c.count; ++i) {
        SCOPED_TRACE(testing::Message() << c.name << "[" << i << "]");
        const QPixmap p = Picture(c.list, i);
        // Ends the test at the first null picture, because the pixel reads below need an image
        // with content.
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(p.size(), QSize(c.size, c.size));
        const QImage image = p.toImage();
        EXPECT_TRUE(HasTransparentCorner(image));
        // A picture that failed to load renders as a blank square.
        EXPECT_GE(OpaquePixels(image), c.size * c.size / 8);
    }
}

TEST_P(PictureListTest, EveryIndexShowsADifferentPicture)
{
    // Catches a name mapping that sends several indices to one file.
    const ListCase &c = GetParam();
    QSet<QByteArray> seen;
    for (int i = 0; i < c.count; ++i) {
        // Four bytes a pixel leave no padding at the end of a row, so the bytes compared below are
        // pixels and nothing else.
        const QImage image = Picture(c.list, i).toImage().convertToFormat(QImage::Format_ARGB32);
        // QByteArray copies the bytes, so the entry outlives this image. A repeated picture adds
        // nothing to the set: one repeat among 23 leaves 22.
        seen.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), c.count);
}

TEST_P(PictureListTest, IndexOutsideTheListGivesANullPicture)
{
    const ListCase &c = GetParam();
    // Valid indices run from 0 to count - 1, so these are the nearest ones outside on both sides.
    EXPECT_TRUE(Picture(c.list, -1).isNull());
    EXPECT_TRUE(Picture(c.list, c.count).isNull());
    EXPECT_TRUE(PicturePath(c.list, c.count).isEmpty());
}

TEST_P(PictureListTest, HighDensityScreensGetMorePixelsAtTheSameLogicalSize)
{
    const ListCase &c = GetParam();
    const QPixmap p = Picture(c.list, 0, 2.0);
    // QPixmap::size counts device pixels, and the logical size is that divided by the ratio: 96 /
    // 2 = 48.
    EXPECT_EQ(p.size(), QSize(2 * c.size, 2 * c.size));
    EXPECT_EQ(p.deviceIndependentSize().toSize(), QSize(c.size, c.size));
}

TEST_P(PictureListTest, RepeatedRequestsShareOneRenderedPixmap)
{
    const ListCase &c = GetParam();
    // Two separate renderings would have different keys even with equal pixels; only copies
    // sharing one pixmap have the same key.
    EXPECT_EQ(Picture(c.list, c.count - 1).cacheKey(), Picture(c.list, c.count - 1).cacheKey());
}

INSTANTIATE_TEST_SUITE_P(AllLists, PictureListTest, ::testing::ValuesIn(kLists),
                         [](const auto &info) {
                             // GoogleTest asks for test names without underscores, so
                             // imlHybrids_48 becomes imlHybridsx48.
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (ch == '_')
                                     ch = 'x';
                             return n;
                         });

TEST(KindPicturesTest, AreNotCutOffAtTheSidesOrTop)
{
    // The kind pictures stand free in their square; the command pictures may fill theirs.
    for (const ListCase &c : {kLists[1], kLists[2]}) {
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(testing::Message() << c.name << "[" << i << "]");
            const QImage image = Picture(c.list, i).toImage();
            int edge = 0;
            // Walks the left and right columns and the top row together; the bottom row is not
            // looked at. Alpha up to 128 passes, which allows a faint soft edge.
            for (int k = 0; k < c.size; ++k)
                edge += qAlpha(image.pixel(0, k)) > 128 || qAlpha(image.pixel(c.size - 1, k)) > 128
                        || qAlpha(image.pixel(k, 0)) > 128;
            EXPECT_EQ(edge, 0);
        }
    }
}

TEST(ApplicationIconTest, HasEachSizeDrawnExactly)
{
    const QIcon icon = ApplicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32, 48, 64}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sizes.contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(HasTransparentCorner(image));
        EXPECT_GE(OpaquePixels(image), size * size / 8);
    }
}

TEST(BackgroundPictureTest, IsAPaleBlueGreyTileOfTheStatedSize)
{
    const QImage image = BackgroundPicture().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(750, 750));
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    const double n = 750.0 * 750.0;
    // The mean of each channel may be off by 3, so red may lie between 189 and 195.
    EXPECT_NEAR(r / n, 192, 3);
    EXPECT_NEAR(g / n, 207, 3);
    EXPECT_NEAR(b / n, 212, 3);
}

TEST(BackgroundPictureTest, TilesWithoutASeam)
{
    // Across the wrap, neighbouring rows and columns must differ no more than inside the tile.
    const QImage image = BackgroundPicture().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(750, 750));
    // Mean difference in green between two columns, taken row by row; rowStep does the same for
    // two rows.
    auto columnStep = [&](int x0, int x1) {
        double d = 0;
        for (int y = 0; y < 750; ++y)
            d += std::abs(qGreen(image.pixel(x0, y)) - qGreen(image.pixel(x1, y)));
        return d / 750;
    };
    auto rowStep = [&](int y0, int y1) {
        double d = 0;
        for (int x = 0; x < 750; ++x)
            d += std::abs(qGreen(image.pixel(x, y0)) - qGreen(image.pixel(x, y1)));
        return d / 750;
    };
    // Ten neighbouring pairs, each with a column step and a row step, make 20 values, so this ends
    // as their mean.
    double inside = 0;
    for (int i = 100; i < 110; ++i)
        inside += (columnStep(i, i + 1) + rowStep(i, i + 1)) / 20;
    // Column 749 meets column 0 when the tile repeats. With an inside mean of 4, a step of up to 5
    // passes.
    EXPECT_LE(columnStep(749, 0), inside * 1.25);
    EXPECT_LE(rowStep(749, 0), inside * 1.25);
}
