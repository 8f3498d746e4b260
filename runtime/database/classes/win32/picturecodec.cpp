/*
 * Supplies the picture columns' codec pair. Decode turns stored bytes into a Picture and Encode
 * turns a Picture into bytes, each choosing by PictureForm between JPEG and the bitmap form. The
 * bitmap form uses the Picture class's own DIB conversion and adds a BMP file header when writing.
 * JPEG goes through WIC, with a ComScope opening COM for the one call and Com holders releasing
 * each interface. In DecodeJpeg and EncodeJpeg the ComScope is declared before the holders, so
 * every interface is released before COM is uninitialised; keep that order when adding one.
 */
#include "runtime/database/classes/win32/picturecodec.h"

#include <windows.h>
#include <initguid.h>
#include <objidl.h>
#include <wincodec.h>

#include <cstring>
#include <vector>

#include "runtime/ui/dibimage.h"
#include "runtime/ui/win32/picture.h"

namespace vx {
namespace {

// The header sizes are pinned so the offsets built from them match the BMP file layout.
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BMP file header");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "bitmap information header");
constexpr WORD kBmpMagic = 0x4D42;  // "BM"
constexpr float kJpegQuality = 0.9f;

// Holds a COM interface and releases it.
template <typename T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_) p_->Release();
    }
    // Hands the empty slot to a creating call; each holder here is filled once, so nothing already
    // held is overwritten.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM for the length of one call on this thread; a thread already in
// another apartment mode goes on in it.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    // RPC_E_CHANGED_MODE means COM already runs on this thread in another mode. It is still
    // usable, but since this initialisation failed, the destructor does not uninitialise it.
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

// Creates a fresh WIC factory for each call; on failure it returns false and the holder stays
// empty.
bool Factory(Com<IWICImagingFactory>& factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.out())));
}

// The picture's pixels as 0x00RRGGBB words, top row first.
bool PicturePixels(ObjectHandle picture, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels) {
    std::vector<uint8_t> dib;
    if (!ui::PictureToDib(picture, &dib)) return false;
    ui::DibImage image;
    std::string error;
    if (!ui::ReadDib(dib.data(), dib.size(), &image, &error)) return false;
    *width = image.width;
    *height = image.height;
    *pixels = std::move(image.pixels);
    return true;
}

ObjectHandle DecodeJpeg(const uint8_t* bytes, size_t size) {
    // InitializeFromMemory takes a DWORD length, so larger inputs are refused rather than
    // truncated.
    if (size > MAXDWORD) return nullptr;
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    // The stream reads the caller's bytes in place, so they must stay valid until the decoder is
    // released at return; only the first frame is decoded.
    if (!com.usable() || !Factory(factory) || FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), DWORD(size))) ||
        FAILED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.out())) ||
        FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&width, &height)))
        return nullptr;
    // The limits are checked before any buffer is sized from the frame's dimensions, so a huge
    // declared size fails instead of allocating; the 64-bit product keeps width times height from
    // overflowing.
    if (width == 0 || height == 0 || width > UINT(ui::kMaxDibSide) || height > UINT(ui::kMaxDibSide) ||
        int64_t(width) * height > ui::kMaxDibPixels)
        return nullptr;
    // Converting to 32bppBGR gives four bytes per pixel, matching biBitCount 32 and a stride of
    // width times four.
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    // A packed 32-bit bitmap, rows top-down, for the Picture class to read.
    const UINT stride = width * 4;
    // Example: a 3 by 2 image has stride 12 and needs 40 + 24 = 64 bytes.
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + size_t(stride) * height);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = LONG(width);
    // A negative height marks the rows as top-down, the order CopyPixels writes them in.
    header.biHeight = -LONG(height);
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    std::memcpy(dib.data(), &header, sizeof header);
    if (FAILED(converter->CopyPixels(nullptr, stride, UINT(dib.size() - sizeof header), dib.data() + sizeof header)))
        return nullptr;
    return ui::NewPictureFromDib(dib.data(), dib.size());
}

bool EncodeJpeg(ObjectHandle picture, std::string* out) {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!PicturePixels(picture, &width, &height, &pixels)) return false;
    // 24-bit blue-green-red rows, top-down, each padded to four bytes.
    const UINT stride = (UINT(width) * 3 + 3) & ~3u;
    // Example: width 5 gives 15 bytes of pixels, rounded up to a stride of 16; width 4 stays at
    // 12.
    std::vector<BYTE> rows(size_t(stride) * UINT(height));
    for (int32_t y = 0; y < height; ++y) {
        BYTE* row = rows.data() + size_t(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            // The 0x00RRGGBB word is written low byte first, giving blue, green, red.
            row[x * 3] = BYTE(p);
            row[x * 3 + 1] = BYTE(p >> 8);
            row[x * 3 + 2] = BYTE(p >> 16);
        }
    }
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    // The HGLOBAL stream frees its memory when the stream is released, which is why the bytes are
    // copied out before return.
    if (!com.usable() || !Factory(factory) || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), options.out())))
        return false;
    // The quality is a wish: an encoder without the option keeps its own.
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT quality = {};
    quality.vt = VT_R4;
    quality.fltVal = kJpegQuality;
    // The bag must be written before frame->Initialize takes it; a null bag skips the option.
    if (options.get()) options->Write(1, &option, &quality);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat may substitute another format; anything but exactly 24bppBGR is refused,
    // since the rows are laid out only for that format.
    if (FAILED(frame->Initialize(options.get())) || FAILED(frame->SetSize(UINT(width), UINT(height))) ||
        FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) ||
        FAILED(frame->WritePixels(UINT(height), stride, UINT(rows.size()), rows.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return false;
    STATSTG stat = {};
    HGLOBAL memory = nullptr;
    // The global block may be larger than the data written, so the stream's own size is used, and
    // it must be non-zero and fit within the block.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.get(), &memory)) ||
        stat.cbSize.QuadPart == 0 || stat.cbSize.QuadPart > GlobalSize(memory))
        return false;
    const void* bytes = GlobalLock(memory);
    if (!bytes) return false;
    out->assign(static_cast<const char*>(bytes), size_t(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    return true;
}

// A BMP file: the file header, then the packed 32-bit bitmap.
bool EncodeBitmap(ObjectHandle picture, std::string* out) {
    std::vector<uint8_t> dib;
    if (!ui::PictureToDib(picture, &dib)) return false;
    BITMAPFILEHEADER file = {};
    file.bfType = kBmpMagic;
    file.bfSize = DWORD(sizeof file + dib.size());
    // The pixels follow straight after the information header: 14 + 40 = 54, with no colour table
    // between them.
    file.bfOffBits = DWORD(sizeof file + sizeof(BITMAPINFOHEADER));
    out->assign(reinterpret_cast<const char*>(&file), sizeof file);
    out->append(reinterpret_cast<const char*>(dib.data()), dib.size());
    return true;
}

ObjectHandle Decode(PictureForm form, const uint8_t* bytes, size_t size) {
    // Any form other than JPEG goes to the Picture class's bitmap reader unchanged.
    return form == PictureForm::Jpeg ? DecodeJpeg(bytes, size) : ui::NewPictureFromDib(bytes, size);
}

bool Encode(PictureForm form, ObjectHandle picture, std::string* bytes) {
    return form == PictureForm::Jpeg ? EncodeJpeg(picture, bytes) : EncodeBitmap(picture, bytes);
}

}  // namespace

DatabasePictureCodec SystemPictureCodec() { return {Decode, Encode}; }

}  // namespace vx
