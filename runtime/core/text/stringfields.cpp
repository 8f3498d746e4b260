// Replacement and field routines of the text functions. All of them find
// their separators with the InStr rule (case ignored) through one search
// set up per call.
#include <cstring>

#include "runtime/core/text/stringsearch.h"
#include "runtime/core/text/stringtext.h"

using namespace vx;

namespace {

// Every routine here searches with this one mode, so a separator or search text matches where
// InStr would, with letters compared without case.
constexpr TextSearch::Mode kInStrRule = TextSearch::Mode::kIgnoreCase;

}  // namespace

// Replaces only the first match; an empty source, an empty search text or no match gives s itself,
// shared. Example: s "abcabc", find "B", with "xy": at is 1, total is 6 - 1 + 2 = 7, and the three
// copies give "a", "xy" and "cabc". When with is empty and the match is all of s, total is 0 and
// AllocateString answers null, the empty string.
extern "C" StringHandle StringReplace(StringHandle s, StringHandle find, StringHandle with) {
    const int32_t length = StringLength(s), findLength = StringLength(find), withLength = StringLength(with);
    if (length == 0 || findLength == 0) return ShareString(s);
    TextSearch search(StringBytes(s), length, StringBytes(find), findLength, kInStrRule);
    const int32_t at = search.Find(0);
    if (at < 0) return ShareString(s);
    const int64_t total = int64_t(length) - findLength + withLength;
    // A result longer than a string can hold gives null.
    if (total > kMaxStringLength) return nullptr;
    StringHandle result = AllocateString(int32_t(total));
    if (!result) return nullptr;
    char* out = reinterpret_cast<char*>(result->text + 1);
    std::memcpy(out, StringBytes(s), size_t(at));
    std::memcpy(out + at, StringBytes(with), size_t(withLength));
    std::memcpy(out + at + withLength, StringBytes(s) + at + findLength, size_t(length - at - findLength));
    return result;
}

extern "C" StringHandle StringReplaceAll(StringHandle s, StringHandle find, StringHandle with) {
    const int32_t length = StringLength(s), findLength = StringLength(find), withLength = StringLength(with);
    if (length == 0 || findLength == 0) return ShareString(s);
    TextSearch search(StringBytes(s), length, StringBytes(find), findLength, kInStrRule);
    // First pass sizes the result; the second copies. Both search only the
    // source text, from the end of the previous match.
    int64_t total = length;
    int32_t matches = 0;
    // Matches never overlap, because each search resumes past the whole match: "aaa" with find
    // "aa" counts one match, at 0.
    for (int32_t at = search.Find(0); at >= 0; at = search.Find(at + findLength)) {
        total += int64_t(withLength) - findLength;
        ++matches;
    }
    if (matches == 0) return ShareString(s);
    // Everything replaced by nothing leaves the empty string.
    if (total <= 0 || total > kMaxStringLength) return nullptr;
    StringHandle result = AllocateString(int32_t(total));
    if (!result) return nullptr;
    const char* in = StringBytes(s);
    char* out = reinterpret_cast<char*>(result->text + 1);
    int32_t copied = 0;
    // These searches repeat those of the sizing pass over the same unchanged text, so the copies
    // fill exactly total bytes.
    for (int32_t at = search.Find(0); at >= 0; at = search.Find(at + findLength)) {
        std::memcpy(out, in + copied, size_t(at - copied));
        out += at - copied;
        std::memcpy(out, StringBytes(with), size_t(withLength));
        out += withLength;
        copied = at + findLength;
    }
    std::memcpy(out, in + copied, size_t(length - copied));
    return result;
}

// Fields are separators plus one, so adjacent or trailing separators count empty fields: "a,,b"
// with "," gives 3, and "a," gives 2.
extern "C" int32_t StringCountFields(StringHandle s, StringHandle sep) {
    const int32_t length = StringLength(s), sepLength = StringLength(sep);
    if (length == 0) return 0;
    if (sepLength == 0) return 1;
    TextSearch search(StringBytes(s), length, StringBytes(sep), sepLength, kInStrRule);
    int32_t fields = 1;
    for (int32_t at = search.Find(0); at >= 0; at = search.Find(at + sepLength)) ++fields;
    return fields;
}

// Skips n - 1 separators, giving null when there are fewer; the field ends at the next separator
// or at the text's end. Example: "a;b;c" with ";" and n 2 finds ';' at 1, so begin is 2; the next
// ';' at 3 gives "b". An empty field gives null through SubString.
extern "C" StringHandle StringNthField(StringHandle s, StringHandle sep, int32_t n) {
    const int32_t length = StringLength(s), sepLength = StringLength(sep);
    if (length == 0 || sepLength == 0 || n < 1) return nullptr;
    TextSearch search(StringBytes(s), length, StringBytes(sep), sepLength, kInStrRule);
    int32_t begin = 0;
    for (int32_t field = 1; field < n; ++field) {
        const int32_t at = search.Find(begin);
        if (at < 0) return nullptr;
        begin = at + sepLength;
    }
    const int32_t at = search.Find(begin);
    const int32_t end = at < 0 ? length : at;
    return SubString(s, begin, end - begin);
}
