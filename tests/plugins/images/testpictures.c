/* A test plug-in that works with pictures only through the SDK's typed
   wrappers: a new picture's pixels through a description, pictures made from
   the plug-in's own pixels, a packed bitmap and a bitmap handle, drawing a
   picture into the plug-in's own device context opaque and with white left
   out, and the picture's port. Its global method PictureChecks answers one
   "name=value" line per check. */
#include <windows.h>

#include "morvaneplugin.h"

#include "../../support/appcode/decimal.h"

static char g_report[2048];
static int g_length;

static void Put(const char* text) {
    while (*text && g_length < (int)sizeof g_report - 1) g_report[g_length++] = *text++;
}

static void PutHex(uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    char text[7];
    int i;
    for (i = 5; i >= 0; --i, v >>= 4) text[i] = digits[v & 15];
    text[6] = 0;
    Put(text);
}

static void PutNumber(int32_t v) {
    char text[12];
    Put(Decimal(v, text));
}

static void Number(const char* name, int32_t v) {
    Put(name);
    Put("=");
    PutNumber(v);
    Put("\r\n");
}

static void Colour(const char* name, uint32_t v) {
    Put(name);
    Put("=");
    PutHex(v);
    Put("\r\n");
}

/* The pixel at x, y of a picture, read through a description; 0xFFFFFFFF when it cannot be locked. */
static uint32_t PixelOf(ObjectHandle picture, int x, int y) {
    PictureDescription d;
    uint32_t v = 0xFFFFFFFFu;
    if (lockPictureDescription(picture, &d)) {
        v = *(uint32_t*)((char*)d.pixels + y * d.rowBytes + x * 4);
        unlockPictureDescription(&d);
    }
    return v;
}

static void Descriptions(void) {
    PictureDescription d;
    ObjectHandle picture = newPicture(4, 3, 32);
    Number("locked", lockPictureDescription(picture, &d));
    Number("width", d.width);
    Number("height", d.height);
    Number("depth", d.depth);
    Number("row_bytes", d.rowBytes);
    Number("holds_picture", d.picture == picture && d.bitmap != 0);
    Colour("new_pixel", d.pixels[0]);
    d.pixels[1 * 4 + 2] = 0x123456; /* x 2, y 1: written in place */
    unlockPictureDescription(&d);
    Number("unlocked_empty", d.picture == 0 && d.pixels == 0);
    unlockPictureDescription(&d); /* a second unlock lets nothing go */
    Colour("written_pixel", PixelOf(picture, 2, 1));
    RuntimeUnlockObject(picture);

    Number("nil_locks", lockPictureDescription(0, &d));
    Number("nil_description_empty", d.width == 0 && d.pixels == 0 && d.picture == 0);
    {
        /* An object of another class is no picture. */
        ObjectHandle other = newMemoryBlock(16);
        Number("memoryblock_locks", lockPictureDescription(other, &d));
        Number("memoryblock_port", pluginPictureGraphicsGetter(other) != 0);
        RuntimeUnlockObject(other);
    }
}

static void FromPixels(void) {
    /* 3 x 2 with rows 16 bytes apart; the fourth word of each row is padding. */
    static uint32_t pixels[2][4] = {{0x010203, 0x040506, 0x070809, 0xDEAD}, {0x0A0B0C, 0xFF0D0E0F, 0x101112, 0xBEEF}};
    PictureDescription d = {3, 2, 24, 16, &pixels[0][0], 0, 0};
    ObjectHandle picture = VEXABuildPictureFromPictureDescription(&d);
    Number("from_pixels", picture != 0);
    Colour("from_pixels_0_0", PixelOf(picture, 0, 0));
    Colour("from_pixels_2_0", PixelOf(picture, 2, 0));
    Colour("from_pixels_1_1", PixelOf(picture, 1, 1)); /* the alpha byte is dropped */
    RuntimeUnlockObject(picture);
    d.rowBytes = 8; /* shorter than a row */
    Number("short_rows_nil", VEXABuildPictureFromPictureDescription(&d) == 0);
    d.rowBytes = 16;
    d.pixels = 0;
    Number("no_pixels_nil", VEXABuildPictureFromPictureDescription(&d) == 0);
    Number("nil_description_nil", VEXABuildPictureFromPictureDescription(0) == 0);
}

static void FromBitmaps(void) {
    /* A packed 24-bit bitmap, 2 x 2, rows bottom-up and padded to 4 bytes:
       bottom row blue, green; top row red, white. */
    static const uint8_t dib[40 + 16] = {
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0,  0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    ObjectHandle picture = VEXABuildPictureFromDIB(dib, sizeof dib);
    Colour("dib_top_left", PixelOf(picture, 0, 0));
    Colour("dib_bottom_right", PixelOf(picture, 1, 1));
    RuntimeUnlockObject(picture);
    Number("short_dib_nil", VEXABuildPictureFromDIB(dib, 30) == 0);

    {
        /* A bitmap the plug-in drew itself. */
        HDC screen = GetDC(0);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 4);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all = {0, 0, 5, 4}, corner = {3, 2, 5, 4};
        HBRUSH green = CreateSolidBrush(RGB(0, 0x80, 0)), red = CreateSolidBrush(RGB(0xFF, 0, 0));
        FillRect(dc, &all, green);
        FillRect(dc, &corner, red);
        SelectObject(dc, old); /* a bitmap in a device context cannot be read */
        picture = VEXABuildPictureFromGWorld(bitmap);
        {
            PictureDescription d;
            lockPictureDescription(picture, &d);
            Number("bitmap_width", d.width);
            Number("bitmap_height", d.height);
            unlockPictureDescription(&d);
        }
        Colour("bitmap_0_0", PixelOf(picture, 0, 0));
        Colour("bitmap_4_3", PixelOf(picture, 4, 3));
        RuntimeUnlockObject(picture);
        DeleteObject(green);
        DeleteObject(red);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(0, screen);
        Number("no_bitmap_nil", VEXABuildPictureFromGWorld(0) == 0);
    }
}

/* Draws a 2 x 2 picture (white, red / green, white) scaled into 8 x 8 of a
   blue page, opaque or transparent; the page's pixels at two points. */
static void Draw(const char* name, int32_t transparent) {
    static uint32_t pixels[4] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0xFFFFFF};
    PictureDescription d = {2, 2, 32, 8, pixels, 0, 0};
    ObjectHandle picture = VEXABuildPictureFromPictureDescription(&d);
    BITMAPINFO info;
    uint32_t* page = 0;
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap;
    HGDIOBJ old;
    int i;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void**)&page, 0, 0);
    old = SelectObject(dc, bitmap);
    for (i = 0; i < 64; ++i) page[i] = 0x0000FF;
    drawPicturePrimitive(dc, picture, 0, 0, 8, 8, transparent);
    GdiFlush();
    Put(name);
    Put("=");
    PutHex(page[0] & 0xFFFFFF); /* the picture's top-left quarter: white */
    Put(" ");
    PutHex(page[1 * 8 + 6] & 0xFFFFFF); /* top-right quarter: red */
    Put(" ");
    PutHex(page[6 * 8 + 1] & 0xFFFFFF); /* bottom-left quarter: green */
    Put("\r\n");
    drawPicturePrimitive(dc, picture, 4, 4, 4, 8, transparent); /* an empty rectangle draws nothing */
    drawPicturePrimitive(dc, 0, 0, 0, 8, 8, transparent);
    GdiFlush();
    Number("empty_draws_nothing", (page[4 * 8 + 4] & 0xFFFFFF) == (transparent ? 0x0000FFu : 0xFFFFFFu));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    RuntimeUnlockObject(picture);
}

static void Port(void) {
    ObjectHandle picture = newPicture(6, 6, 32);
    ObjectHandle g = pluginPictureGraphicsGetter(picture);
    Number("port", g != 0);
    graphicsForeColorSetter(g, 0, 0x336699);
    RuntimeGraphicsFillRect(g, 2, 2, 2, 2);
    VEXAPictureClearCache(picture);
    Colour("port_drawn", PixelOf(picture, 3, 3));
    Colour("port_outside", PixelOf(picture, 0, 0));
    RuntimeUnlockObject(g);
    RuntimeUnlockObject(picture);
    Number("nil_port", pluginPictureGraphicsGetter(0) != 0);
}

static StringHandle PictureChecks(void) {
    g_length = 0;
    Descriptions();
    FromPixels();
    FromBitmaps();
    Draw("draw_opaque", 0);
    Draw("draw_transparent", 1);
    Port();
    return VEXABuildString(g_report, g_length);
}

static PluginMethodRecord g_checks = {(void*)PictureChecks, 0, "PictureChecks() as String"};

void PluginEntry(void) { PluginRegisterMethod(&g_checks); }
