#!/usr/bin/env bash
# Regenerates the seed corpora in tests/fuzz/corpus from what the project's
# own tools make: image containers cut from the built applications, the
# streams of the descriptions (fuzz_seedmaker), the descriptions themselves
# and the fixture objects. Needs build/host, build/win32 and build/fuzz. The
# seeds of the text, number, date and path targets are written by hand and
# left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
corpus=$root/tests/fuzz/corpus
tool=$build/host/tools/imagebuilder/imagebuilder
descriptions=("$root/app/histogram/histogram.vxd" "$root/tests/ui/ui_app.vxd" "$root/tests/image/strings_app.vxd"
              "$root/tests/tools/fixtures/hello.vxd")

generated=(window_stream_fuzz menubar_stream_fuzz settings_stream_fuzz image_container_fuzz class_records_fuzz
           resource_walk_fuzz image_dumper_fuzz description_fuzz coff_object_fuzz)
for target in "${generated[@]}"; do rm -rf "${corpus:?}/$target"; done
mkdir -p "$corpus"
"$build/fuzz/tests/fuzz/fuzz_seedmaker" "$corpus" "${descriptions[@]}"

# An embedded image ends its executable: it starts at the locator's offset.
containers=$corpus/containers
mkdir -p "$containers"
for exe in "$build/win32/app/histogram.exe" "$build/win32/tests/ui/ui_app.exe" \
           "$build/win32/tests/image/strings_app.exe" "$build/host/tests/tools/golden-out/app.exe"; do
    offset=$("$tool" dump "$exe" | sed -n 's/^# locator 0x\([0-9A-F]*\) .*/\1/p')
    tail -c +$((16#$offset + 1)) "$exe" > "$containers/$(basename "$exe" .exe)"
done
for target in image_container_fuzz class_records_fuzz resource_walk_fuzz image_dumper_fuzz; do
    cp -r "$containers" "$corpus/$target"
done
rm -rf "$containers"

mkdir -p "$corpus/description_fuzz" "$corpus/coff_object_fuzz"
cp "${descriptions[@]}" "$corpus/description_fuzz/"
cp "$build/host/tests/tools/objects/"*.o "$corpus/coff_object_fuzz/"
