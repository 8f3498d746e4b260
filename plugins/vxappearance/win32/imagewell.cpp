// ImageWell: a sunken white well showing a picture, centred where it fits,
// from the inner corner and clipped where it does not.
#include "plugins/vxappearance/smallcontrols.h"
#include "plugins/vxappearance/win32/gdi.h"
#include "plugins/vxappearance/win32/plugin.h"

namespace vxappearance {
namespace {

using namespace vx::appearance;

// description is filled by lockPictureDescription for image. image stays locked with
// VEXALockObject for as long as it is stored here.
struct WellData {
    PictureDescription description;
    ObjectHandle image;
};

PluginControlDefinition g_definition;

WellData* Data(ObjectHandle self) {
    return reinterpret_cast<WellData*>(reinterpret_cast<char*>(self) + g_definition.dataOffset);
}

void Draw(ObjectHandle self, ObjectHandle given) {
    WellData* d = Data(self);
    DrawingGraphics graphics(self, given);
    HDC dc = static_cast<HDC>(graphics.dc());
    if (!dc) return;
    const RECT R = BoundsOf(self);
    // A grey top and left edge and a white bottom and right edge form the outer bevel. Inside them
    // sit a black frame one pixel in and the white well two pixels in.
    Lines(dc, RGB(0x99, 0x99, 0x99), {{R.left, R.bottom - 2}, {R.left, R.top}, {R.right - 2, R.top}});
    Lines(dc, RGB(255, 255, 255), {{R.right - 1, R.top}, {R.right - 1, R.bottom - 1}, {R.left, R.bottom - 1}});
    const RECT frame = Inset(R, 1), well = Inset(R, 2);
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &well, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // With no picture, only the empty well is shown.
    if (!d->image) return;
    const Rect p = ImageWellPicture({R.left, R.top, R.right, R.bottom}, d->description.width, d->description.height);
    // The picture shows inside the well only.
    const RECT shown = {p.left > well.left ? p.left : well.left, p.top > well.top ? p.top : well.top,
                        p.right < well.right ? p.right : well.right, p.bottom < well.bottom ? p.bottom : well.bottom};
    // ScopedClip wants coordinates relative to the control's corner, so shown is shifted by R. For
    // example, R.left 50 and shown.left 52 give 2. The clip lasts until Draw returns, which covers
    // drawPicturePrimitive.
    ScopedClip clip(dc, {shown.left - R.left, shown.top - R.top, shown.right - R.left, shown.bottom - R.top});
    drawPicturePrimitive(dc, d->image, p.left, p.top, p.right, p.bottom, 0);
}

void ImageSetter(ObjectHandle self, int32_t, ObjectHandle picture) {
    WellData* d = Data(self);
    // The new picture is locked before the old one is unlocked. So when the same picture is set
    // again, its old lock is released only after the new lock is taken.
    VEXALockObject(picture);
    if (d->image) {
        unlockPictureDescription(&d->description);
        VEXAUnlockObject(d->image);
    }
    d->image = picture;
    // The description is reset both before and after a failed lock, so a failed lock leaves zero
    // width and height for ImageWellPicture.
    d->description = PictureDescription{};
    if (picture && !lockPictureDescription(picture, &d->description)) d->description = PictureDescription{};
    VEXAInvalidateControl(self);
}

// Releases in the same order as ImageSetter and clears image.
void Destruct(ObjectHandle self) {
    WellData* d = Data(self);
    if (!d->image) return;
    unlockPictureDescription(&d->description);
    VEXAUnlockObject(d->image);
    d->image = nullptr;
}

// The mouse routines go through the shared PointMouseDown and PointMouse with this control's event
// table, using entries 1 and 2 for drag and release.
uint8_t MouseDown(ObjectHandle self, int32_t x, int32_t y) {
    KeepAlive alive(self);
    return PointMouseDown(self, g_pointEventsImageWell, x, y);
}
void MouseDrag(ObjectHandle self, int32_t x, int32_t y) {
    KeepAlive alive(self);
    PointMouse(self, g_pointEventsImageWell[1], x, y);
}
void MouseUp(ObjectHandle self, int32_t x, int32_t y) {
    KeepAlive alive(self);
    PointMouse(self, g_pointEventsImageWell[2], x, y);
}

PluginPropertyRecord g_properties[1];
void* g_behaviour[kBehaviourEntryCount];

}  // namespace

void RegisterImageWell() {
    // ImageSetter is the Image setter, so every change passes through its lock and unlock steps.
    g_properties[0] = PropertyRecord("Appearance", "Image", "Picture", 0, kSupplied, Routine(ImageSetter),
                                     int32_t(offsetof(WellData, image)));
    g_behaviour[1] = Routine(Destruct);
    g_behaviour[2] = Routine(Draw);
    g_behaviour[3] = Routine(MouseDown);
    g_behaviour[4] = Routine(MouseDrag);
    g_behaviour[5] = Routine(MouseUp);
    g_behaviour[10] = Routine(AnswerTrue);
    g_behaviour[12] = Routine(Draw);
    ControlRecord("ImageWell", int32_t(sizeof(WellData)), 0x18, 182, 32, 32, g_behaviour)
        .Properties(g_properties, 1)
        .Events(g_pointEventsImageWell)
        .Register(g_definition);
}

}  // namespace vxappearance
