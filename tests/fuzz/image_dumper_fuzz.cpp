// The image dumper over any image container. Its output must parse again as
// a description: a dump is itself a description, whatever the image held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/image/imagecontainer.h"
#include "runtime/core/image/imageformat.h"
#include "tools/imagebuilder/builderror.h"
#include "tools/imagebuilder/descriptionparser.h"
#include "tools/imagebuilder/imagedumper.h"
#include "tools/imagebuilder/imagefile.h"

using namespace vx::imagebuilder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::ImageBlockView views[vx::image::kBlockCount];
    LoadedImage loaded;
    if (vx::SplitImageContainer(data, size, views)) {
        loaded.complete = true;
        for (int i = 0; i < vx::image::kBlockCount; ++i)
            loaded.image.blocks[size_t(i)].assign(views[i].bytes, views[i].bytes + views[i].size);
    } else {
        loaded.problems.push_back("the image container runs past the end of the file");
    }
    std::string dump = DumpImage(loaded);
    try {
        ParseDescription(dump, "dump");
    } catch (const BuildError& e) {
        std::fprintf(stderr, "the dump does not parse: %s\n%s\n", e.what(), dump.c_str());
        std::abort();
    }
    return 0;
}
