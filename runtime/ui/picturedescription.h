// The picture description: a picture's pixels as the runtime lends them to a
// plug-in (lockPictureDescription until unlockPictureDescription), and what a
// plug-in fills to have a picture made of its own pixels
// (VEXABuildPictureFromPictureDescription). Pixels are 32-bit words
// 0x00RRGGBB, the top row first, rows `rowBytes` apart.
// Written in C as well as C++: the plug-in SDK's header carries this text.
#ifndef VX_PICTURE_DESCRIPTION_H
#define VX_PICTURE_DESCRIPTION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ObjectHeader;

typedef struct PictureDescription {
    int32_t width;
    int32_t height;
    int32_t depth;     // the picture's Depth
    int32_t rowBytes;  // from one row to the next, at least width * 4
    uint32_t* pixels;
    void* bitmap;                  // while locked: the picture's bitmap handle (HBITMAP); not read when building
    struct ObjectHeader* picture;  // while locked: the picture, kept alive; not read when building
} PictureDescription;

#ifdef __cplusplus
}
#endif

#if defined(__i386__)
#ifdef __cplusplus
static_assert(sizeof(PictureDescription) == 28, "picture description layout");
static_assert(offsetof(PictureDescription, pixels) == 16, "picture description layout");
#else
_Static_assert(sizeof(PictureDescription) == 28, "picture description layout");
_Static_assert(offsetof(PictureDescription, pixels) == 16, "picture description layout");
#endif
#endif

#endif
