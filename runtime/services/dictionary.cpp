/*
 * Implements the Dictionary class as chained hash bins over entries that also sit in an array in
 * position order, so Key(i) indexes the array while lookups walk a single bin. String keys are
 * hashed and compared by their folded text; other keys use VariantHash and VariantEqual. Each
 * entry point holds the busy lock only around its table work, and it unlocks displaced objects or
 * raises exceptions only after Leave. Inserts may grow the bins and the entry array, and removals
 * may shrink the array by moving the last entry into the freed slot.
 */
#include "runtime/services/dictionary.h"

#include <cstring>
#include <iterator>
#include <new>

#include "runtime/core/base/heap.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/core/objects/exceptionclasses.h"
#include "runtime/core/objects/exceptions.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/services/variant.h"

namespace vx {
namespace {

// Bin counts automatic growth chooses from: the first of the first ten not
// below Count * 4 / 3, else the last; growth stops there (BinCount shows it).
constexpr int32_t kBinPrimes[] = {61, 127, 251, 509, 1021, 2039, 4093, 8191, 16381, 32749, 65521};
constexpr size_t kGrowthPrimes = 10;
// Tables with more bins than this grow their entry list by 1024 at a time; smaller ones grow it by
// a quarter of the bin count.
constexpr int32_t kLargeTableBins = 4099;
constexpr int32_t kLargeGrowthStep = 1024;
// Larger tables than this are refused as out of memory: their size in bytes
// would not fit the 32-bit address space.
constexpr int32_t kMaxBins = 0x3FFFFFFF / int32_t(sizeof(void*));

constexpr char kKeyNotFoundClass[] = "KeyNotFoundException";
constexpr char kOutOfBoundsClass[] = "OutOfBoundsException";
constexpr char kOutOfMemoryClass[] = "OutOfMemoryException";

DictionaryObject* AsDictionary(ObjectHandle object) { return reinterpret_cast<DictionaryObject*>(object); }

// Returns zeroed bins, or null for a count outside 1..kMaxBins or a failed allocation; callers
// then keep their old table.
DictionaryEntry** AllocateBins(int32_t n) {
    if (n < 1 || n > kMaxBins) return nullptr;
    const size_t bytes = size_t(n) * sizeof(DictionaryEntry*);
    auto* bins = static_cast<DictionaryEntry**>(RuntimeHeapAllocate(bytes));
    if (bins) std::memset(bins, 0, bytes);
    return bins;
}

// The count is needed because the heap release takes the block size.
void ReleaseBins(DictionaryEntry** bins, int32_t n) {
    if (bins) RuntimeHeapRelease(bins, size_t(n) * sizeof(DictionaryEntry*));
}

void ReleaseEntryList(DictionaryEntry** entries, int32_t capacity) {
    if (entries) RuntimeHeapRelease(entries, size_t(capacity) * sizeof(DictionaryEntry*));
}

// Releases what a detached entry holds. Called with the busy flag clear.
void ReleaseEntry(DictionaryEntry* e) {
    RuntimeUnlockObject(e->key);
    RuntimeUnlockObject(e->value);
    RuntimeHeapRelease(e, sizeof *e);
}

// The busy flag for the span of one operation; Leave() lets go early so
// that releases and raises happen after it.
class Busy {
public:
    explicit Busy(DictionaryObject* d) : d_(d) { d_->busy.Enter(); }
    ~Busy() { Leave(); }
    // Calling this twice does no harm, and the destructor calls it again after an early Leave.
    void Leave() {
        if (held_) d_->busy.Leave();
        held_ = false;
    }

private:
    DictionaryObject* d_;
    bool held_ = true;
};

uint32_t BinOf(uint32_t hash, int32_t binCount) { return hash % uint32_t(binCount); }

// The key a lookup compares against: a string key's text, or the variant.
struct Probe {
    ObjectHandle key;
    uint32_t hash;
    uint32_t variantHash;  // VariantHash of the key
    const char* text;
    int32_t length;  // -1 when the key is not a string
};

// String keys get a text hash that picks the bin and a folded text hash as a second check. Other
// keys use VariantHash for both, and a length of -1 sends Matches to VariantEqual.
Probe ProbeFor(ObjectHandle key) {
    if (VarType(key) != kVariantString) return {key, VariantHash(key), VariantHash(key), nullptr, -1};
    StringHandle s = VariantStringValue(reinterpret_cast<const VariantObject*>(key));
    return {key, DictionaryTextHash(StringBytes(s), StringLength(s)), FoldedTextHash(StringBytes(s), StringLength(s)),
            StringBytes(s), StringLength(s)};
}

// One key: equal hashes (VariantHash) and VariantEqual.
bool Matches(const DictionaryEntry* e, const Probe& p) {
    if (e->hash != p.hash || e->variantHash != p.variantHash) return false;
    if (p.length >= 0) return e->keyLength == p.length && FoldEqual(e->keyText, e->keyLength, p.text, p.length);
    return VariantEqual(e->key, p.key);
}

// Returns the entry and, through link, the pointer that refers to it (a bin slot or the previous
// entry's next), so a removal can unlink the entry with one store.
DictionaryEntry* Find(const DictionaryObject* d, const Probe& p, DictionaryEntry*** link) {
    DictionaryEntry** at = &d->bins[BinOf(p.hash, d->binCount)];
    for (; *at; at = &(*at)->next) {
        if (Matches(*at, p)) {
            if (link) *link = at;
            return *at;
        }
    }
    return nullptr;
}

// Re-links every entry, in position order, at the head of its new bin.
bool Rebuild(DictionaryObject* d, int32_t binCount) {
    // Each entry is pushed at the head of its bin, so within a bin later positions come first. If
    // the allocation fails, the old bins stay in place untouched, and the growth step follows the
    // new bin count only on success.
    DictionaryEntry** bins = AllocateBins(binCount);
    if (!bins) return false;
    for (int32_t i = 0; i < d->count; ++i) {
        DictionaryEntry* e = d->entries[i];
        DictionaryEntry** head = &bins[BinOf(e->hash, binCount)];
        e->next = *head;
        *head = e;
    }
    ReleaseBins(d->bins, d->binCount);
    d->bins = bins;
    d->binCount = binCount;
    d->growthStep = DictionaryGrowthStep(binCount);
    return true;
}

// Only the first count pointers are copied, and the rest of the new array is left unset; callers
// pass a capacity above count.
bool ResizeEntryList(DictionaryObject* d, int32_t capacity) {
    auto* entries = static_cast<DictionaryEntry**>(RuntimeHeapAllocate(size_t(capacity) * sizeof(DictionaryEntry*)));
    if (!entries) return false;
    if (d->count) std::memcpy(entries, d->entries, size_t(d->count) * sizeof(DictionaryEntry*));
    ReleaseEntryList(d->entries, d->capacity);
    d->entries = entries;
    d->capacity = capacity;
    return true;
}

// A failed automatic growth keeps the old table, which stays correct.
void GrowAfterInsert(DictionaryObject* d) {
    // A BinCount set by the program turns this off. Example at 61 bins: 46 entries exceed 45, but
    // 46 * 4 / 3 is 61, so nothing changes; the 47th entry asks for 62 and rebuilds with 127 bins.
    if (d->binsSetByProgram || d->count <= d->binCount * 3 / 4) return;
    const int32_t size = DictionaryBinsFor(d->count);
    if (size != d->binCount) Rebuild(d, size);
}

// The list grows by the growth step, or by half its capacity once that is
// more, so that filling it copies each entry a bounded number of times.
int32_t GrownCapacity(const DictionaryObject* d) {
    // Example with step 15: the capacity goes 0, 15, 30, 45, then 67 once half the capacity
    // exceeds 15.
    return d->capacity + (d->capacity / 2 > d->growthStep ? d->capacity / 2 : d->growthStep);
}

// Removals leave the list long: when more than two growth steps and more
// than the entries themselves stand empty, it shrinks to the smallest
// multiple of the growth step above Count. The second condition keeps a list
// that has just grown by half from shrinking at the next removal.
void ShrinkAfterRemove(DictionaryObject* d) {
    const int32_t step = d->growthStep;
    const int32_t empty = d->capacity - d->count;
    if (empty <= 2 * step || empty <= d->count) return;
    // Example with step 15: capacity 67 and count 20 leave 47 empty, which is above both 30 and
    // 20, so the list shrinks to 30. A failed resize keeps the longer list.
    ResizeEntryList(d, (d->count / step + 1) * step);
}

// Stores the given bins as they are; the caller zeroes them, or gets them already zeroed from
// AllocateBins.
void Reset(DictionaryObject* d, DictionaryEntry** bins) {
    d->bins = bins;
    d->binCount = kDictionaryInitialBins;
    d->growthStep = DictionaryGrowthStep(kDictionaryInitialBins);
    d->entries = nullptr;
    d->count = 0;
    d->capacity = 0;
    d->binsSetByProgram = 0;
}

void ReleaseAll(DictionaryEntry** bins, int32_t binCount, DictionaryEntry** entries, int32_t count, int32_t capacity) {
    for (int32_t i = 0; i < count; ++i) ReleaseEntry(entries[i]);
    ReleaseEntryList(entries, capacity);
    ReleaseBins(bins, binCount);
}

// The object's memory arrives raw, so the lock is built in place and destroyed explicitly in the
// destructor. Reset only stores the bin pointer, which is why the bins are zeroed after it.
void DictionaryConstructor(ObjectHandle object, ClassObject*) {
    DictionaryObject* d = AsDictionary(object);
    new (&d->busy) RuntimeLock();
    Reset(d,
          static_cast<DictionaryEntry**>(RuntimeHeapAllocateOrDie(kDictionaryInitialBins * sizeof(DictionaryEntry*))));
    std::memset(d->bins, 0, kDictionaryInitialBins * sizeof(DictionaryEntry*));
}

void DictionaryDestructor(ObjectHandle object, ClassObject*) {
    DictionaryObject* d = AsDictionary(object);
    ReleaseAll(d->bins, d->binCount, d->entries, d->count, d->capacity);
    d->bins = nullptr;
    d->entries = nullptr;
    d->count = 0;
    d->busy.~RuntimeLock();
}

}  // namespace

// Each byte passes FoldByte before it is mixed in, so the hash depends only on the folded bytes.
uint32_t DictionaryTextHash(const char* text, int32_t n) {
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < n; ++i) hash = (hash ^ FoldByte(uint8_t(text[i]))) * 16777619u;
    return hash;
}

uint32_t DictionaryKeyHash(ObjectHandle key) { return ProbeFor(key).hash; }

// Example: 100 entries give a target of 133 and so 251 bins; 50000 entries pass the tenth prime,
// 32749, and get the last one, 65521.
int32_t DictionaryBinsFor(int32_t count) {
    const int64_t target = int64_t(count) * 4 / 3;
    for (size_t i = 0; i < kGrowthPrimes; ++i)
        if (kBinPrimes[i] >= target) return kBinPrimes[i];
    return kBinPrimes[std::size(kBinPrimes) - 1];
}

// Example: 61 bins give 15 and 5000 bins give 1024; one to three bins would give 0, so the step is
// held at 1 or more.
int32_t DictionaryGrowthStep(int32_t binCount) {
    if (binCount > kLargeTableBins) return kLargeGrowthStep;
    return binCount / 4 > 0 ? binCount / 4 : 1;
}

ClassObject* DictionaryClass() {
    // The class is built once, on the first call, through a function-local static.
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("Count", dictionaryCount),
            Property("BinCount", dictionaryGetBins, dictionarySetBins),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("HasKey", dictionaryHasKey),     Method("Key", dictionaryKey),
            Method("Remove", dictionaryRemove),     Method("RemoveAll", dictionaryRemoveAll),
            Method("Value", dictionaryValueGetter),
        };
        return ClassKit("Dictionary")
            .InstanceSize(sizeof(DictionaryObject))
            .Constructor(DictionaryConstructor)
            .Destructor(DictionaryDestructor)
            .Properties(properties)
            .Methods(methods)
            .Define();
    }();
    return cls;
}

}  // namespace vx

using namespace vx;

extern "C" int32_t dictionaryCount(ObjectHandle dictionary, int32_t) {
    if (!dictionary) return 0;
    DictionaryObject* d = AsDictionary(dictionary);
    Busy busy(d);
    return d->count;
}

extern "C" int32_t dictionaryGetBins(ObjectHandle dictionary, int32_t) {
    if (!dictionary) return 0;
    DictionaryObject* d = AsDictionary(dictionary);
    Busy busy(d);
    return d->binCount;
}

extern "C" void dictionarySetBins(ObjectHandle dictionary, int32_t, int32_t bins) {
    if (!dictionary) return;
    DictionaryObject* d = AsDictionary(dictionary);
    Busy busy(d);
    // A value below 1 picks the automatic size for the current count and lets automatic growth
    // resume; a positive value fixes the size. A size above kMaxBins fails allocation and raises
    // OutOfMemoryException, leaving both the flag and the table as they were.
    const int32_t size = bins < 1 ? DictionaryBinsFor(d->count) : bins;
    if (size != d->binCount && !Rebuild(d, size)) {
        busy.Leave();
        RaiseNewException(kOutOfMemoryClass);
        return;
    }
    d->binsSetByProgram = bins > 0;
}

extern "C" uint8_t dictionaryHasKey(ObjectHandle dictionary, ObjectHandle key) {
    if (!dictionary) return 0;
    DictionaryObject* d = AsDictionary(dictionary);
    // The probe is computed before the lock is taken, so the key is hashed outside it.
    const Probe probe = ProbeFor(key);
    Busy busy(d);
    return Find(d, probe, nullptr) != nullptr;
}

extern "C" ObjectHandle dictionaryKey(ObjectHandle dictionary, int32_t index) {
    if (!dictionary) return nullptr;
    DictionaryObject* d = AsDictionary(dictionary);
    Busy busy(d);
    if (index < 0 || index >= d->count) {
        busy.Leave();
        RaiseNewException(kOutOfBoundsClass);
        return nullptr;
    }
    // Key(i) follows the entry array, whose order changes when Remove moves the last entry into a
    // freed slot.
    return RuntimeLockObject(d->entries[index]->key);
}

extern "C" ObjectHandle dictionaryValueGetter(ObjectHandle dictionary, ObjectHandle key) {
    if (!dictionary) return nullptr;
    DictionaryObject* d = AsDictionary(dictionary);
    const Probe probe = ProbeFor(key);
    Busy busy(d);
    DictionaryEntry* e = Find(d, probe, nullptr);
    if (!e) {
        busy.Leave();
        RaiseNewException(kKeyNotFoundClass);
        return nullptr;
    }
    return RuntimeLockObject(e->value);
}

extern "C" void dictionaryValueSetter(ObjectHandle dictionary, ObjectHandle key, ObjectHandle value) {
    if (!dictionary) return;
    if (!key) {
        // No variant can equal a missing key, so it could never be found again.
        RaiseNewException(kNilObjectExceptionClass);
        return;
    }
    DictionaryObject* d = AsDictionary(dictionary);
    const Probe probe = ProbeFor(key);
    Busy busy(d);
    // An existing key keeps its entry and its position; only the value changes, and the old value
    // is unlocked after the lock is left.
    if (DictionaryEntry* e = Find(d, probe, nullptr)) {
        ObjectHandle old = e->value;
        e->value = RuntimeLockObject(value);
        busy.Leave();
        RuntimeUnlockObject(old);
        return;
    }
    // The entry array grows before the entry is allocated; if either step fails, the dictionary
    // holds the same entries as before.
    if (d->count == d->capacity && !ResizeEntryList(d, GrownCapacity(d))) {
        busy.Leave();
        RaiseNewException(kOutOfMemoryClass);
        return;
    }
    auto* e = static_cast<DictionaryEntry*>(RuntimeHeapAllocate(sizeof(DictionaryEntry)));
    if (!e) {
        busy.Leave();
        RaiseNewException(kOutOfMemoryClass);
        return;
    }
    e->key = RuntimeLockObject(key);
    e->value = RuntimeLockObject(value);
    e->hash = probe.hash;
    e->variantHash = probe.variantHash;
    e->position = d->count;
    e->keyText = probe.text;
    e->keyLength = probe.length;
    // The new entry goes at the head of its bin and at the end of the entry array, with its
    // position recorded for Remove.
    DictionaryEntry** head = &d->bins[BinOf(probe.hash, d->binCount)];
    e->next = *head;
    *head = e;
    d->entries[d->count++] = e;
    GrowAfterInsert(d);
}

extern "C" void dictionaryRemove(ObjectHandle dictionary, ObjectHandle key) {
    if (!dictionary) return;
    DictionaryObject* d = AsDictionary(dictionary);
    const Probe probe = ProbeFor(key);
    Busy busy(d);
    DictionaryEntry** link = nullptr;
    DictionaryEntry* e = Find(d, probe, &link);
    if (!e) {
        busy.Leave();
        RaiseNewException(kKeyNotFoundClass);
        return;
    }
    *link = e->next;
    // The last entry fills the removed one's slot: removing position 1 of 5 moves the entry at 4
    // to position 1. When the removed entry is itself the last one, these stores rewrite it in
    // place and the slot is then cleared.
    DictionaryEntry* last = d->entries[d->count - 1];
    d->entries[e->position] = last;
    last->position = e->position;
    d->entries[--d->count] = nullptr;
    ShrinkAfterRemove(d);
    busy.Leave();
    ReleaseEntry(e);
}

extern "C" void dictionaryRemoveAll(ObjectHandle dictionary) {
    if (!dictionary) return;
    DictionaryObject* d = AsDictionary(dictionary);
    Busy busy(d);
    // The new bins are allocated first, so a failed allocation leaves the dictionary unchanged.
    // The old table is detached under the lock and released after it.
    DictionaryEntry** fresh = AllocateBins(kDictionaryInitialBins);
    if (!fresh) {
        busy.Leave();
        RaiseNewException(kOutOfMemoryClass);
        return;
    }
    DictionaryEntry** bins = d->bins;
    const int32_t binCount = d->binCount;
    DictionaryEntry** entries = d->entries;
    const int32_t count = d->count;
    const int32_t capacity = d->capacity;
    Reset(d, fresh);
    busy.Leave();
    ReleaseAll(bins, binCount, entries, count, capacity);
}
