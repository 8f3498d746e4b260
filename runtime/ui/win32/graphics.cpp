// Graphics objects and their ports: the foreground colour as three 16-bit
// channels, the pen and the text style, and the drawing operations on a
// pane's device context. Rectangles are passed to the platform as computed,
// never normalised, except that fills take the area between the two edges.
// A Paint event draws into an off-screen picture shown when it ends. Drawing
// waits while another thread owns the graphics system.
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "runtime/core/base/lock.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/core/text/string.h"
#include "runtime/ui/win32/glyphcache.h"
#include "runtime/ui/win32/paintbuffer.h"
#include "runtime/ui/colors.h"
#include "runtime/ui/fontnames.h"
#include "runtime/ui/win32/picture.h"
#include "runtime/ui/win32/uientries.h"
#include "runtime/ui/win32/uiinternal.h"

namespace vx::ui {

struct Port {
    HWND hwnd;    // the pane or window drawn into; null: draws nothing
    HDC paintDc;  // the device context of a Paint event, or null
    // The Paint event's picture; paintDc is its device context while it lives.
    std::unique_ptr<PaintBuffer> buffer;
    WindowObject* window;      // for the background colour
    int32_t originX, originY;  // the control's place in the window
    uint16_t fore[3];
    std::string font;
    int32_t size;
    uint8_t style;
    int32_t penWidth, penHeight;
    bool metricsValid;
    TEXTMETRICA metrics;
    // The font of the text state, made at the first operation that needs it:
    // making a font is far slower than any drawing operation.
    HFONT fontHandle = nullptr;
    // The paint context's own font while ours is selected into it. Selecting
    // a font costs more than a filled rectangle, so a paint keeps ours
    // selected from its first text operation until the paint ends.
    HGDIOBJ paintOldFont = nullptr;
    // The glyphs of fontHandle, for labels drawn into the paint's picture.
    std::unique_ptr<GlyphCache> glyphs;
    // A plug-in's own device context for a Graphics made outside a paint,
    // and whether a plug-in moved the paint context's origin to the window's.
    HDC pluginDc = nullptr;
    bool pluginOrigin = false;

    ~Port() {
        ForgetFont();
        if (pluginDc) ReleaseDC(hwnd, pluginDc);
    }
    // Puts the paint context's origin back at the pane's corner, where the
    // port's own operations and the paint's transfer expect it.
    void RestoreOrigin() {
        if (pluginOrigin && paintDc) SetViewportOrgEx(PaintContext(), 0, 0, nullptr);
        pluginOrigin = false;
    }
    // The device context of the Paint event.
    HDC PaintContext() { return buffer ? buffer->dc() : paintDc; }
    // The text state changed: font and metrics are made anew when next needed.
    void ForgetFont() {
        glyphs.reset();
        RestorePaintFont();
        if (fontHandle) DeleteObject(fontHandle);
        fontHandle = nullptr;
        metricsValid = false;
    }
    void RestorePaintFont() {
        if (paintOldFont) SelectObject(paintDc, paintOldFont);
        paintOldFont = nullptr;
    }
};

namespace {

constexpr int32_t kDefaultTextSize = 12;
constexpr int32_t kUnwrappedRight = 30000;
constexpr int32_t kWrappedBottom = 32767;

// The owner mark of the graphics system: drawing from several threads takes
// turns, and a drawing routine may call another.
OwnerLock g_graphicsOwner;

class GraphicsOwnership : public ScopedLock<OwnerLock> {
public:
    GraphicsOwnership() : ScopedLock<OwnerLock>(g_graphicsOwner) {}
};

// What an operation draws: shapes need only the device context, text also
// the port's font, text colour and transparent background.
enum class Drawing { kShapes, kText };

COLORREF PortColor(const Port* p) {
    return RGB(p->fore[0] / kChannelScale, p->fore[1] / kChannelScale, p->fore[2] / kChannelScale);
}

// A device context for one operation.
class PortDc {
public:
    explicit PortDc(Port* port, Drawing drawing = Drawing::kShapes) : port_(port) {
        if (!port->hwnd && !port->paintDc) return;
        dc_ = port->paintDc ? port->PaintContext() : GetDC(port->hwnd);
        port->RestoreOrigin();
        if (!port->paintDc) SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
        if (drawing == Drawing::kShapes) return;
        if (!port->fontHandle) port->fontHandle = CreatePortFont(dc_, port->font, port->size, port->style);
        if (!port->paintDc) {
            oldFont_ = SelectObject(dc_, port->fontHandle);
        } else if (!port->paintOldFont) {
            port->paintOldFont = SelectObject(dc_, port->fontHandle);
        }
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, PortColor(port));
    }
    ~PortDc() {
        if (!dc_) return;
        if (oldFont_) SelectObject(dc_, oldFont_);
        if (!port_->paintDc) ReleaseDC(port_->hwnd, dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF Color() const { return PortColor(port_); }

private:
    Port* port_;
    HDC dc_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};

Port* PortOf(ObjectHandle g) { return g ? reinterpret_cast<GraphicsObject*>(g)->port : nullptr; }

// The platform rectangle of an operation: the control's origin is added and
// the port's own offset (the same origin, the pane's device context starts
// there) taken off again, each in 16-bit fields.
RECT PlatformRect(Port* p, int32_t x, int32_t y, int32_t width, int32_t height) {
    Rect16 r = OperationRect(x, y, width, height, p->originX, p->originY);
    return RECT{int16_t(r.left - p->originX), int16_t(r.top - p->originY), int16_t(r.right - p->originX),
                int16_t(r.bottom - p->originY)};
}

void GraphicsDestructor(ObjectHandle o, ClassObject*) {
    auto* g = reinterpret_cast<GraphicsObject*>(o);
    delete g->port;
    g->port = nullptr;
}

ObjectHandle NewGraphics(HWND hwnd, HDC dc, WindowObject* window, int32_t originX, int32_t originY,
                         bool buffered = true) {
    if (!Classes().graphics) return nullptr;
    auto* g = reinterpret_cast<GraphicsObject*>(CreateInstance(Classes().graphics));
    if (!g) return nullptr;
    auto* p = new Port();
    p->hwnd = hwnd;
    p->paintDc = dc;
    if (dc && hwnd && buffered) {
        p->buffer = PaintBuffer::Create(dc, hwnd);
        if (p->buffer) p->paintDc = p->buffer->dc();
    }
    p->window = window;
    p->originX = originX;
    p->originY = originY;
    p->font = "System";
    p->size = 12;
    p->penWidth = 1;
    p->penHeight = 1;
    g->port = p;
    return reinterpret_cast<ObjectHandle>(g);
}

const TEXTMETRICA& Metrics(Port* p, HDC dc) {
    if (!p->metricsValid) {
        GetTextMetricsA(dc, &p->metrics);
        p->metricsValid = true;
    }
    return p->metrics;
}

int32_t StyleGetter(ObjectHandle g, int32_t bit) { return PortOf(g) && (PortOf(g)->style & bit) ? 1 : 0; }
void StyleSetter(ObjectHandle g, int32_t bit, int32_t v) {
    Port* p = PortOf(g);
    if (!p) return;
    p->style = uint8_t(v ? (p->style | bit) : (p->style & ~bit));
    p->ForgetFont();
}
int32_t PenGetter(ObjectHandle g, int32_t which) {
    Port* p = PortOf(g);
    return p ? (which == 0 ? p->penWidth : p->penHeight) : 0;
}
void PenSetter(ObjectHandle g, int32_t which, int32_t v) {
    if (Port* p = PortOf(g)) (which == 0 ? p->penWidth : p->penHeight) = v;
}
int32_t PrintingGetter(ObjectHandle, int32_t) { return 0; }

// One unwrapped line into the paint's picture from the glyph cache; false
// when the platform must draw it (no picture, underlined text, text other
// than a number, a font with smoothed glyphs).
bool DrawCachedText(Port* p, StringHandle text, int32_t x, int32_t y) {
    if (!p->buffer || (p->style & kStyleUnderline)) return false;
    if (!p->fontHandle || !p->metricsValid) {
        PortDc dc(p, Drawing::kText);
        if (!dc.dc()) return false;
        Metrics(p, dc.dc());
    }
    if (!p->glyphs) p->glyphs.reset(new (std::nothrow) GlyphCache(p->fontHandle));
    if (!p->glyphs) return false;
    RECT r = PlatformRect(p, x, y - p->metrics.tmAscent, 0, 0);
    return p->glyphs->Draw(*p->buffer, StringBytes(text), StringLength(text), r.left, r.top, PortColor(p));
}

void DrawEllipse(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height, bool fill, int32_t ovalW,
                 int32_t ovalH, bool round) {
    Port* p = PortOf(g);
    if (!p) return;
    GraphicsOwnership own;
    PortDc dc(p);
    if (!dc.dc()) return;
    RECT r = PlatformRect(p, x, y, width, height);
    HPEN pen = CreatePen(PS_SOLID, fill ? 1 : p->penWidth, dc.Color());
    HBRUSH brush = fill ? CreateSolidBrush(dc.Color()) : nullptr;
    HGDIOBJ oldPen = SelectObject(dc.dc(), pen);
    HGDIOBJ oldBrush = SelectObject(dc.dc(), brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    if (round)
        RoundRect(dc.dc(), r.left, r.top, r.right, r.bottom, ovalW, ovalH);
    else
        ::Ellipse(dc.dc(), r.left, r.top, r.right, r.bottom);
    SelectObject(dc.dc(), oldBrush);
    SelectObject(dc.dc(), oldPen);
    DeleteObject(pen);
    if (brush) DeleteObject(brush);
}

}  // namespace

// TextSize counts pixels of character height, as layouts made for the
// language's 72-dpi screens assume: size 12 at 96 dpi as 16 pixels would not
// fit the 15- and 20-pixel-high fields laid out for it.
HFONT CreatePortFont(HDC, const std::string& name, int32_t size, uint8_t style) {
    const int32_t height = -(size > 0 ? size : kDefaultTextSize);
    return CreateFontA(height, 0, 0, 0, (style & kStyleBold) ? FW_BOLD : FW_NORMAL, (style & kStyleItalic) ? 1 : 0,
                       (style & kStyleUnderline) ? 1 : 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, PlatformFontName(name).c_str());
}

void FillWindowBackground(HDC dc, const RECT& rect, WindowObject* window) {
    if (window && window->hasBackColor) {
        int32_t c = window->backColor;
        HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    } else {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    }
}

ObjectHandle NewGraphicsForDC(HDC dc, HWND hwnd, WindowObject* window, int32_t originX, int32_t originY,
                              bool buffered) {
    return NewGraphics(hwnd, dc, window, originX, originY, buffered);
}

void EndPaintGraphics(ObjectHandle g) {
    if (Port* p = PortOf(g)) {
        p->glyphs.reset();
        p->RestoreOrigin();
        p->RestorePaintFont();
        if (p->buffer) p->buffer->Present();
        p->buffer.reset();
        p->paintDc = nullptr;
    }
}

HDC PluginGraphicsDC(ObjectHandle g) {
    Port* p = PortOf(g);
    if (!p) return nullptr;
    HDC dc = p->paintDc ? p->PaintContext() : nullptr;
    if (!dc && p->hwnd) dc = p->pluginDc ? p->pluginDc : (p->pluginDc = GetDC(p->hwnd));
    if (!dc) return nullptr;
    SetViewportOrgEx(dc, -p->originX, -p->originY, nullptr);
    p->pluginOrigin = p->paintDc != nullptr;
    return dc;
}

ObjectHandle NewGraphicsForMemoryDC(HDC dc) {
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    return NewGraphics(nullptr, dc, nullptr, 0, 0);
}

ObjectHandle NewGraphicsForPane(ControlObject* c) {
    if (!c->pane || !c->pane->hwnd) return nullptr;
    ObjectHandle g = NewGraphics(c->pane->hwnd, nullptr, WindowOf(c), c->rect.left, c->rect.top);
    if (Port* p = PortOf(g)) {
        p->font = c->pane->fontName.empty() ? p->font : c->pane->fontName;
        if (c->pane->fontSize > 0) p->size = c->pane->fontSize;
        p->style = c->pane->style;
    }
    return g;
}

void DefineGraphicsClass(UiClasses* classes) {
    const BuiltinPropertyDefinition properties[] = {
        PropertyOfType("ForeColor", kPropertyColor, graphicsForeColorGetter, graphicsForeColorSetter),
        ReadOnlyProperty("Width", graphicsWidthGetter),
        ReadOnlyProperty("Height", graphicsHeightGetter),
        Property("TextFont", graphicsTextFontGetter, graphicsTextFontSetter),
        Property("TextSize", graphicsTextSizeGetter, graphicsTextSizeSetter),
        PropertyOfType("Copies", kPropertyInteger, PrintingGetter, nullptr),
        PropertyOfType("FirstPage", kPropertyInteger, PrintingGetter, nullptr),
        PropertyOfType("LastPage", kPropertyInteger, PrintingGetter, nullptr),
        PropertyOfType("Bold", kPropertyBoolean, StyleGetter, StyleSetter, kStyleBold),
        PropertyOfType("Italic", kPropertyBoolean, StyleGetter, StyleSetter, kStyleItalic),
        PropertyOfType("Underline", kPropertyBoolean, StyleGetter, StyleSetter, kStyleUnderline),
        Property("PenWidth", PenGetter, PenSetter),
        Property("PenHeight", PenGetter, PenSetter, 1),
    };
    classes->graphics = ClassKit("Graphics")
                            .InstanceSize(sizeof(GraphicsObject))
                            .Destructor(GraphicsDestructor)
                            .Properties(properties)
                            .Define();
}

}  // namespace vx::ui

using namespace vx::ui;
using vx::StringBytes;
using vx::StringLength;

extern "C" {

int32_t graphicsForeColorGetter(ObjectHandle g, int32_t) {
    Port* p = PortOf(g);
    if (!p) return 0;
    return ((p->fore[0] / 256) << 16) + (p->fore[1] & 0xFF00) + (p->fore[2] >> 8);
}

void graphicsForeColorSetter(ObjectHandle g, int32_t, int32_t color) {
    Port* p = PortOf(g);
    if (!p) return;
    p->fore[0] = uint16_t(((color >> 16) & 0xFF) * kChannelScale);
    p->fore[1] = uint16_t(((color >> 8) & 0xFF) * kChannelScale);
    p->fore[2] = uint16_t((color & 0xFF) * kChannelScale);
}

int32_t graphicsWidthGetter(ObjectHandle g, int32_t) {
    Port* p = PortOf(g);
    RECT r{0, 0, 0, 0};
    if (p && p->hwnd) GetClientRect(p->hwnd, &r);
    return r.right;
}

int32_t graphicsHeightGetter(ObjectHandle g, int32_t) {
    Port* p = PortOf(g);
    RECT r{0, 0, 0, 0};
    if (p && p->hwnd) GetClientRect(p->hwnd, &r);
    return r.bottom;
}

StringHandle graphicsTextFontGetter(ObjectHandle g, int32_t) {
    Port* p = PortOf(g);
    return p ? vx::NewString(p->font.data(), int32_t(p->font.size())) : nullptr;
}

void graphicsTextFontSetter(ObjectHandle g, int32_t, StringHandle font) {
    if (Port* p = PortOf(g)) {
        p->font = vx::StringToText(font);
        p->ForgetFont();
    }
}

int32_t graphicsTextSizeGetter(ObjectHandle g, int32_t) { return PortOf(g) ? PortOf(g)->size : 0; }

void graphicsTextSizeSetter(ObjectHandle g, int32_t, int32_t size) {
    if (Port* p = PortOf(g)) {
        p->size = size;
        p->ForgetFont();
    }
}

void RuntimeGraphicsFillRect(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height) {
    Port* p = PortOf(g);
    if (!p) return;
    GraphicsOwnership own;
    RECT r = PlatformRect(p, x, y, width, height);
    // The platform fills a mirrored rectangle from its start edge inclusive;
    // the area meant is the one between y + height and y (x + width and x).
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    if (p->buffer) {
        p->buffer->FillSolid(r, PortColor(p));
        return;
    }
    PortDc dc(p);
    if (!dc.dc()) return;
    HBRUSH brush = CreateSolidBrush(dc.Color());
    FillRect(dc.dc(), &r, brush);
    DeleteObject(brush);
}

void RuntimeGraphicsClearRect(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height) {
    Port* p = PortOf(g);
    if (!p) return;
    GraphicsOwnership own;
    PortDc dc(p);
    if (!dc.dc()) return;
    RECT r = PlatformRect(p, x, y, width, height);
    if (p->hwnd) {
        FillWindowBackground(dc.dc(), r, p->window);
    } else {
        FillRect(dc.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
}

void RuntimeGraphicsDrawPicture(ObjectHandle g, ObjectHandle picture, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                int32_t sourceHeight) {
    Port* p = PortOf(g);
    if (!p || !picture) return;
    GraphicsOwnership own;
    PortDc dc(p);
    if (!dc.dc()) return;
    DrawPicture(dc.dc(), picture, PlatformRect(p, x, y, width, height), sourceX, sourceY, sourceWidth, sourceHeight);
}

void RuntimeGraphicsDrawRect(ObjectHandle g, int32_t x, int32_t y, int32_t width, int32_t height) {
    Port* p = PortOf(g);
    if (!p) return;
    GraphicsOwnership own;
    PortDc dc(p);
    if (!dc.dc()) return;
    RECT r = PlatformRect(p, x, y, width, height);
    HPEN pen = CreatePen(PS_SOLID, p->penWidth, dc.Color());
    HGDIOBJ old = SelectObject(dc.dc(), pen);
    MoveToEx(dc.dc(), r.left, r.top, nullptr);
    LineTo(dc.dc(), r.right, r.top);
    LineTo(dc.dc(), r.right, r.bottom);
    LineTo(dc.dc(), r.left, r.bottom);
    LineTo(dc.dc(), r.left, r.top);
    SelectObject(dc.dc(), old);
    DeleteObject(pen);
}

void RuntimeGraphicsDrawOval(ObjectHandle g, int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawEllipse(g, x, y, w, h, false, 0, 0, false);
}
void RuntimeGraphicsFillOval(ObjectHandle g, int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawEllipse(g, x, y, w, h, true, 0, 0, false);
}
void RuntimeGraphicsDrawRoundRect(ObjectHandle g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ow, int32_t oh) {
    DrawEllipse(g, x, y, w, h, false, ow, oh, true);
}
void RuntimeGraphicsFillRoundRect(ObjectHandle g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ow, int32_t oh) {
    DrawEllipse(g, x, y, w, h, true, ow, oh, true);
}

void RuntimeGraphicsDrawLine(ObjectHandle g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Port* p = PortOf(g);
    if (!p) return;
    GraphicsOwnership own;
    PortDc dc(p);
    if (!dc.dc()) return;
    // Start at the end with the smaller x.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    HPEN pen = CreatePen(PS_SOLID, p->penWidth, dc.Color());
    HGDIOBJ old = SelectObject(dc.dc(), pen);
    for (int32_t i = 0; i < p->penHeight; ++i) {
        RECT a = PlatformRect(p, x1, y1 + i, 0, 0), b = PlatformRect(p, x2, y2 + i, 0, 0);
        MoveToEx(dc.dc(), a.left, a.top, nullptr);
        LineTo(dc.dc(), b.left, b.top);
        // LineTo leaves out the end pixel.
        SetPixelV(dc.dc(), b.left, b.top, dc.Color());
    }
    SelectObject(dc.dc(), old);
    DeleteObject(pen);
}

void RuntimeGraphicsDrawString(ObjectHandle g, StringHandle text, int32_t x, int32_t y, int32_t wrapWidth) {
    Port* p = PortOf(g);
    if (!p || !text) return;
    GraphicsOwnership own;
    if (wrapWidth == 0 && DrawCachedText(p, text, x, y)) return;
    PortDc dc(p, Drawing::kText);
    if (!dc.dc()) return;
    int32_t ascent = Metrics(p, dc.dc()).tmAscent;
    RECT r = PlatformRect(p, x, y - ascent, 0, 0);
    UINT oldAlign = SetTextAlign(dc.dc(), TA_TOP | TA_LEFT);
    if (wrapWidth == 0) {
        // One unclipped line without prefix or tab processing: what text-out
        // draws, without the layout pass.
        TextOutA(dc.dc(), r.left, r.top, StringBytes(text), StringLength(text));
    } else {
        r.right = r.left + wrapWidth;
        r.bottom = kWrappedBottom;
        DrawTextA(dc.dc(), StringBytes(text), StringLength(text), &r, DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
    }
    SetTextAlign(dc.dc(), oldAlign);
}

int32_t RuntimeGraphicsStringWidth(ObjectHandle g, StringHandle text) {
    Port* p = PortOf(g);
    if (!p || !text) return 0;
    GraphicsOwnership own;
    PortDc dc(p, Drawing::kText);
    SIZE size{0, 0};
    if (dc.dc()) GetTextExtentPointA(dc.dc(), StringBytes(text), StringLength(text), &size);
    return size.cx;
}

int32_t RuntimeGraphicsStringHeight(ObjectHandle g, StringHandle text, int32_t wrapWidth) {
    Port* p = PortOf(g);
    if (!p || !text) return 0;
    GraphicsOwnership own;
    PortDc dc(p, Drawing::kText);
    if (!dc.dc()) return 0;
    RECT r{0, 0, wrapWidth > 0 ? wrapWidth : kUnwrappedRight, 0};
    UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextA(dc.dc(), StringBytes(text), StringLength(text), &r, flags);
    return r.bottom - r.top;
}

int32_t RuntimeGraphicsTextHeight(ObjectHandle g) {
    Port* p = PortOf(g);
    if (!p) return 0;
    GraphicsOwnership own;
    PortDc dc(p, Drawing::kText);
    return dc.dc() ? Metrics(p, dc.dc()).tmHeight : 0;
}

int32_t RuntimeGraphicsTextAscent(ObjectHandle g) {
    Port* p = PortOf(g);
    if (!p) return 0;
    GraphicsOwnership own;
    PortDc dc(p, Drawing::kText);
    return dc.dc() ? Metrics(p, dc.dc()).tmAscent : 0;
}

void RuntimeGraphicsNextPage(ObjectHandle g) {
    Port* p = PortOf(g);
    if (!p) return;
    GraphicsOwnership own;
    PortDc dc(p);
    // Ending a page of a screen or memory context would fail or, for some
    // drivers, reset it: only a printer's context is asked.
    if (!dc.dc() || GetDeviceCaps(dc.dc(), TECHNOLOGY) != DT_RASPRINTER) return;
    if (EndPage(dc.dc()) > 0) StartPage(dc.dc());
}

}  // extern "C"
