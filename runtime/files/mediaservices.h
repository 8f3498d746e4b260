// Hand-over of folder items to the picture, movie, sound and styled-text
// services, which live outside the file subsystem and install themselves
// here at start-up. Until one is installed its operations give nil or do
// nothing.
#pragma once

#include "runtime/core/objects/objects.h"

namespace vx {

struct MediaServices {
    ObjectHandle (*openPicture)(StringHandle path);
    ObjectHandle (*openMovie)(StringHandle path);
    void (*savePicture)(StringHandle path, ObjectHandle picture, int32_t format);
    // A sound object that keeps a reference to the folder item.
    ObjectHandle (*newSound)(ObjectHandle folderItem);
    void (*openStyledEditField)(StringHandle path, ObjectHandle field);
    void (*saveStyledEditField)(StringHandle path, ObjectHandle field);
};

void SetMediaServices(const MediaServices& services);
const MediaServices& CurrentMediaServices();

}  // namespace vx
