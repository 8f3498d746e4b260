// Ascending in-place sort of one-dimensional arrays: numbers numerically,
// strings in the locale's order with case significant. Elements that were
// never written take part as 0 or the empty string. Not stable.
//
// The quicksort keeps its pending ranges on a small explicit stack instead
// of recursing: it always goes on with the smaller part and stacks the
// larger, so the stack never holds more than log2(n) ranges. Elements equal
// to the pivot are gathered beside it and left out of both parts, so arrays
// with many equal elements (a fresh array is all zeros) sort in n log n time.
// Ranges of up to kSelectionSortMax elements are finished by selection sort.
#include <cstdint>
#include <utility>

#include "runtime/core/objects/array.h"
#include "runtime/core/objects/arrayvector.h"
#include "runtime/core/text/stringtext.h"

using namespace vx;
using namespace vx::arrays;

namespace {

constexpr int32_t kSelectionSortMax = 5;
// Ranges pending at most: log2 of the largest element count, plus one.
constexpr int kSortStackDepth = 33;
// StringStrCompare's mode for the locale's order with case significant.
constexpr int32_t kLocaleCompareMode = 1;

// Repeatedly moves the greatest remaining element to the end; of several
// equal greatest elements the last is chosen.
template <typename T, typename Less>
void SelectionSort(T* e, int32_t n, Less less) {
    for (int32_t end = n - 1; end > 0; --end) {
        int32_t greatest = 0;
        for (int32_t j = 1; j <= end; ++j) {
            if (!less(e[j], e[greatest])) greatest = j;
        }
        std::swap(e[greatest], e[end]);
    }
}

template <typename T, typename Less>
void QuickSort(T* e, int32_t n, Less less) {
    struct Range {
        int32_t begin, end;
    };
    Range pending[kSortStackDepth];
    int depth = 0;
    int32_t begin = 0, end = n;
    for (;;) {
        while (end - begin > kSelectionSortMax) {
            std::swap(e[begin], e[begin + (end - begin) / 2]);
            const T pivot = e[begin];
            // [begin, lt) < pivot, [lt, i) == pivot, [gt, end) > pivot.
            int32_t lt = begin, i = begin + 1, gt = end;
            while (i < gt) {
                if (less(e[i], pivot)) {
                    std::swap(e[lt++], e[i++]);
                } else if (less(pivot, e[i])) {
                    std::swap(e[i], e[--gt]);
                } else {
                    ++i;
                }
            }
            if (lt - begin < end - gt) {
                pending[depth++] = {gt, end};
                end = lt;
            } else {
                pending[depth++] = {begin, lt};
                begin = gt;
            }
        }
        SelectionSort(e + begin, end - begin, less);
        if (depth == 0) return;
        --depth;
        begin = pending[depth].begin;
        end = pending[depth].end;
    }
}

// The runtime's own comparison of whole texts: the locale's order compares
// letters before their case ("A" < "aB"), which no byte-by-byte rank gives.
struct LocaleLess {
    bool operator()(StringHandle a, StringHandle b) const { return StringStrCompare(a, b, kLocaleCompareMode) < 0; }
};

// The elements 0 .. upper bound of a one-dimensional array, all present;
// null when there is nothing to sort or the array cannot be sorted.
template <class Kind>
typename Kind::Slot* SortableElements(ArrayHandle a, int32_t& n) {
    n = 0;
    if (!ArrayUsable(a)) return nullptr;
    if (a->dimensionCount != 1) {
        RaiseOutOfBounds();
        return nullptr;
    }
    const int32_t count = a->upperBounds[0] + 1;
    if (count <= 1) return nullptr;
    ArrayVector& v = a->top;
    if (!VectorGrow(v, count, kSlotSize<Kind>, kSetLine<Kind>)) return nullptr;
    if (v.elementSize != kSlotSize<Kind>) {
        RuntimeAssert(kAssertInternal, kArrayModule, kGetLine<Kind>);
        return nullptr;
    }
    n = count;
    return reinterpret_cast<typename Kind::Slot*>(v.storage->buffer);
}

template <class Kind>
void SortNumbers(ArrayHandle a) {
    int32_t n;
    typename Kind::Slot* e = SortableElements<Kind>(a, n);
    if (e) QuickSort(e, n, Kind::Less);
}

}  // namespace

extern "C" {

void RuntimeIntArraySort(ArrayHandle a) { SortNumbers<IntKind>(a); }
void RuntimeSingleArraySort(ArrayHandle a) { SortNumbers<SingleKind>(a); }
void RuntimeDoubleArraySort(ArrayHandle a) { SortNumbers<DoubleKind>(a); }

void RuntimeStringArraySort(ArrayHandle a) {
    int32_t n;
    StringHandle* e = SortableElements<StringKind>(a, n);
    if (e) QuickSort(e, n, LocaleLess{});
}

}  // extern "C"
