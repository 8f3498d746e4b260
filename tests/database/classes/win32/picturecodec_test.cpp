// Picture columns under Wine with the system's codecs: a picture written
// through each member reads back with its size and pixels (exactly as a
// bitmap, within a tolerance as JPEG); bytes that are no picture of the
// form, cut short or claiming an impossible size read as nil.
#include "runtime/database/classes/win32/picturecodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/objects/classkit.h"
#include "runtime/database/classes/databaseclasses.h"
#include "runtime/database/store/memoryvfs.h"
#include "runtime/ui/dibimage.h"
#include "runtime/ui/win32/picture.h"
#include "tests/support/stringhandles.h"

namespace vx::ui {
void DefineUiClasses();
}

namespace {

using namespace vx;

// A packed 32-bit bitmap, rows top-down, of width x height pixels from `at`.
template <typename F>
std::vector<uint8_t> Dib(int width, int height, F at) {
    std::vector<uint8_t> b(40 + size_t(width) * size_t(height) * 4);
    const int32_t header[] = {40, width, -height};
    std::memcpy(b.data(), header, sizeof header);
    b[12] = 1;   // planes
    b[14] = 32;  // bits a pixel
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = at(x, y);
            std::memcpy(&b[40 + (size_t(y) * size_t(width) + size_t(x)) * 4], &p, 4);
        }
    return b;
}

ObjectHandle PictureOf(const std::vector<uint8_t>& dib) { return ui::NewPictureFromDib(dib.data(), dib.size()); }

ui::DibImage PixelsOf(ObjectHandle picture) {
    ui::DibImage image;
    std::vector<uint8_t> dib;
    std::string error;
    if (picture && ui::PictureToDib(picture, &dib)) ui::ReadDib(dib.data(), dib.size(), &image, &error);
    if (picture) RuntimeUnlockObject(picture);
    return image;
}

// Four solid quadrants, sides that are no multiple of 4 (the 24-bit rows
// the JPEG encoder takes are padded) nor of the codec's 8-pixel blocks.
uint32_t Quadrants(int x, int y) {
    if (y < 16) return x < 16 ? 0xE02020 : 0x20C040;
    return x < 16 ? 0x3040D0 : 0xF0F0F0;
}
constexpr int kWidth = 37, kHeight = 27;

int ChannelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Same size; every pixel within `tolerance` on each channel.
void ExpectPicture(const ui::DibImage& got, int tolerance, const char* what) {
    ASSERT_EQ(got.width, kWidth) << what;
    ASSERT_EQ(got.height, kHeight) << what;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            worst = std::max(worst, ChannelDifference(got.pixels[size_t(y) * kWidth + size_t(x)], Quadrants(x, y)));
    EXPECT_LE(worst, tolerance) << what;
}

class PictureColumnsUnderWine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::DefineUiClasses();
        SetDatabasePictureCodec(SystemPictureCodec());
    }
    void SetUp() override {
        SetDatabaseFileLayer(&vfs);
        DefineDatabaseClasses();
        db = NewDatabaseAt("p.db", true);
        ASSERT_NE(db, nullptr);
        Exec("create table p (id integer, b long varbinary, j long varbinary, primary key (id))");
        picture = PictureOf(Dib(kWidth, kHeight, Quadrants));
        ASSERT_NE(picture, nullptr);
    }
    void TearDown() override {
        RuntimeUnlockObject(picture);
        RuntimeUnlockObject(db);
        SetDatabaseFileLayer(nullptr);
    }
    void Exec(const std::string& s) {
        databaseSQLExecute(db, Text(s));
        ASSERT_FALSE(databaseErrorGetter(db, 0)) << s << ": " << Take(databaseErrorMessageGetter(db, 0));
    }
    // The fields of row `id`; the cursor is released with them.
    struct Row {
        ObjectHandle cursor, b, j;
        ~Row() {
            RuntimeUnlockObject(b);
            RuntimeUnlockObject(j);
            RuntimeUnlockObject(cursor);
        }
    };
    void Open(Row& row, int id) {
        row.cursor = databaseSQLSelect(db, Text("select b, j from p where id = " + std::to_string(id)));
        ASSERT_NE(row.cursor, nullptr);
        ASSERT_FALSE(cursorEOFGetter(row.cursor, 0));
        row.b = cursorGetFieldByIndex(row.cursor, 1);
        row.j = cursorGetFieldByIndex(row.cursor, 2);
    }

    vx::db::MemoryVfs vfs;
    ObjectHandle db = nullptr;
    ObjectHandle picture = nullptr;
};

// Solid quadrants meeting on the codec's 16-pixel blocks come back within a
// step or two (Wine's codec: 1); a swapped channel, a flipped or sheared row
// order is off by far more.
constexpr int kJpegTolerance = 8;

TEST_F(PictureColumnsUnderWine, ThroughRecordsAndCursorFields) {
    ObjectHandle r = CreateInstance(DatabaseRecordClass());
    databaseRecordIntegerColumnSetter(r, Text("id"), 1);
    databaseRecordMacPictColumnSetter(r, Text("b"), picture);
    databaseRecordJPEGColumnSetter(r, Text("j"), picture);
    ExpectPicture(PixelsOf(databaseRecordMacPictColumnGetter(r, Text("b"))), 0, "record bitmap");
    ExpectPicture(PixelsOf(databaseRecordJPEGColumnGetter(r, Text("j"))), kJpegTolerance, "record JPEG");
    databaseInsertRecord(db, Text("p"), r);
    ASSERT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));
    databaseRecordIntegerColumnSetter(r, Text("id"), 2);
    databaseInsertRecord(db, Text("p"), r);
    RuntimeUnlockObject(r);
    {
        Row row;
        Open(row, 1);
        // The stored forms: a BMP file and a JPEG file.
        EXPECT_EQ(Take(cursorFieldNativeGetter(row.b, 0)).substr(0, 2), "BM");
        EXPECT_EQ(Take(cursorFieldNativeGetter(row.j, 0)).substr(0, 3), "\xFF\xD8\xFF");
        ExpectPicture(PixelsOf(cursorFieldMacPictGetter(row.b, 0)), 0, "field bitmap");
        ExpectPicture(PixelsOf(cursorFieldJPEGGetter(row.j, 0)), kJpegTolerance, "field JPEG");
        // Each form reads only its own bytes.
        EXPECT_EQ(cursorFieldJPEGGetter(row.b, 0), nullptr);
        EXPECT_EQ(cursorFieldMacPictGetter(row.j, 0), nullptr);
    }

    // Written through the cursor: the columns swapped, then a nil picture.
    {
        Row row;
        Open(row, 2);
        cursorEdit(row.cursor);
        cursorFieldJPEGSetter(row.b, 0, picture);
        cursorFieldMacPictSetter(row.j, 0, picture);
        cursorUpdate(row.cursor);
        ASSERT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));
    }
    {
        Row row;
        Open(row, 2);
        ExpectPicture(PixelsOf(cursorFieldJPEGGetter(row.b, 0)), kJpegTolerance, "cursor JPEG");
        ExpectPicture(PixelsOf(cursorFieldMacPictGetter(row.j, 0)), 0, "cursor bitmap");
        cursorEdit(row.cursor);
        cursorFieldJPEGSetter(row.b, 0, nullptr);
        cursorUpdate(row.cursor);
    }
    Row row;
    Open(row, 2);
    EXPECT_EQ(cursorFieldJPEGGetter(row.b, 0), nullptr);
    EXPECT_EQ(Take(cursorFieldNativeGetter(row.b, 0)), "");
}

TEST_F(PictureColumnsUnderWine, BytesThatAreNoPictureReadAsNil) {
    std::string bmp, jpeg;
    ASSERT_TRUE(SystemPictureCodec().encode(PictureForm::Bitmap, picture, &bmp));
    ASSERT_TRUE(SystemPictureCodec().encode(PictureForm::Jpeg, picture, &jpeg));
    // A JPEG whose frame header claims 65535 x 65535 pixels.
    std::string huge = jpeg;
    for (size_t i = 0; i + 9 < huge.size(); ++i)
        if (uint8_t(huge[i]) == 0xFF && (uint8_t(huge[i + 1]) == 0xC0 || uint8_t(huge[i + 1]) == 0xC2)) {
            huge.replace(i + 5, 4, "\xFF\xFF\xFF\xFF");
            break;
        }
    const std::vector<uint8_t> packed = Dib(kWidth, kHeight, Quadrants);
    const struct {
        const char* what;
        std::string bytes;
        bool bitmap, jpeg;  // reads as a picture in that form
    } cases[] = {
        {"BMP file", bmp, true, false},
        {"packed bitmap", std::string(packed.begin(), packed.end()), true, false},
        {"JPEG", jpeg, false, true},
        {"garbage", "not a picture at all", false, false},
        {"BMP cut short", bmp.substr(0, bmp.size() / 2), false, false},
        {"JPEG cut in its header", jpeg.substr(0, 40), false, false},
        {"JPEG of an impossible size", huge, false, false},
    };
    for (const auto& c : cases) {
        ObjectHandle r = CreateInstance(DatabaseRecordClass());
        databaseRecordBlobColumnSetter(r, Text("x"), Text(c.bytes));
        ObjectHandle asBitmap = databaseRecordMacPictColumnGetter(r, Text("x"));
        ObjectHandle asJpeg = databaseRecordJPEGColumnGetter(r, Text("x"));
        EXPECT_EQ(asBitmap != nullptr, c.bitmap) << c.what;
        EXPECT_EQ(asJpeg != nullptr, c.jpeg) << c.what;
        if (asBitmap) ExpectPicture(PixelsOf(asBitmap), 0, c.what);
        if (asJpeg) ExpectPicture(PixelsOf(asJpeg), kJpegTolerance, c.what);
        RuntimeUnlockObject(r);
    }
    // A JPEG cut short after its header reads as far as it goes or not at
    // all, and never past its bytes.
    ObjectHandle r = CreateInstance(DatabaseRecordClass());
    databaseRecordBlobColumnSetter(r, Text("x"), Text(jpeg.substr(0, jpeg.size() * 2 / 3)));
    ObjectHandle partial = databaseRecordJPEGColumnGetter(r, Text("x"));
    if (partial) {
        EXPECT_EQ(PixelsOf(partial).width, kWidth);
    }
    RuntimeUnlockObject(r);
    // Objects that are no picture can't be encoded.
    std::string bytes;
    EXPECT_FALSE(SystemPictureCodec().encode(PictureForm::Jpeg, db, &bytes));
    EXPECT_FALSE(SystemPictureCodec().encode(PictureForm::Bitmap, db, &bytes));
}

}  // namespace
