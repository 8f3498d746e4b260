#include "runtime/core/image/classrecords.h"

#include <cstring>
#include <vector>

#include "runtime/core/base/assertion.h"
#include "runtime/core/base/debugoutput.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/image/datarecords.h"

namespace vx {
namespace {

using namespace records;

// A runtime class that neither the registry nor a plug-in provides.
constexpr int kLineMissingRuntimeClass = 0;
constexpr char kBadSizeHeading[] = "!!! RuntimeInit -- Bad class object size\n";

constexpr uint32_t kWord = 4;
constexpr uint32_t kMethodEntryWords = 2;       // name, code reference
constexpr uint32_t kHandlerEntryWords = 3;      // name, code reference, key
constexpr uint32_t kMenuHandlerEntryWords = 2;  // name, code reference

uint32_t Low32(const uint8_t* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

struct Text {
    const char* bytes = nullptr;
    int32_t length = 0;
};

// Reads words in order from one record, checking every step against the
// block; the first failure sticks and carries its message.
class RecordReader {
public:
    RecordReader(const ImageBlocks& image, uint32_t offset, std::string* error, std::string context)
        : image_(&image), pos_(offset), error_(error), context_(std::move(context)) {}

    bool ok() const { return ok_; }

    uint32_t Word() {
        if (!ok_) return 0;
        if (uint64_t(pos_) + kWord > image_->dataSize) return Fail("runs past the end of the data block");
        uint32_t w;
        std::memcpy(&w, image_->data + pos_, kWord);
        pos_ += kWord;
        return w;
    }

    // A count of entries of `words` words each that must fit what is left.
    uint32_t Count(uint32_t words) {
        uint32_t n = Word();
        if (ok_ && uint64_t(n) * words * kWord > uint64_t(image_->dataSize) - pos_)
            return Fail("holds a count larger than the data block");
        return n;
    }

    // A code reference: null for 0, else an address inside the code block.
    void* Code() {
        uint32_t w = Word();
        if (!ok_ || w == 0) return nullptr;
        uint32_t offset = w - Low32(image_->code);
        if (offset >= image_->codeSize) return Fail("refers outside the code block"), nullptr;
        return const_cast<uint8_t*>(image_->code + offset);
    }

    // A data reference to a string constant; 0 is "no name".
    Text Name() {
        uint32_t w = Word();
        Text text;
        if (!ok_ || w == 0) return text;
        uint32_t record = 0;
        if (!DataOffset(w, kStringConstantSize, &record)) return Fail("names a string outside the data block"), text;
        uint32_t textRef, length;
        std::memcpy(&textRef, image_->data + record + kStringTextOffset, kWord);
        std::memcpy(&length, image_->data + record + kStringLengthOffset, kWord);
        if (int32_t(length) <= 0) return text;
        uint32_t textOffset = 0;
        // Length byte, characters, NUL.
        if (!DataOffset(textRef, uint64_t(length) + 2, &textOffset))
            return Fail("has a string whose text lies outside the data block"), text;
        text.bytes = reinterpret_cast<const char*>(image_->data + textOffset + 1);
        text.length = int32_t(length);
        return text;
    }

    bool DataOffset(uint32_t reference, uint64_t bytes, uint32_t* offset) const {
        uint32_t o = reference - Low32(image_->data);
        if (uint64_t(o) + bytes > image_->dataSize) return false;
        *offset = o;
        return true;
    }

    uint32_t Fail(const char* what) {
        if (ok_ && error_) *error_ = context_ + " " + what;
        ok_ = false;
        return 0;
    }

private:
    const ImageBlocks* image_;
    uint32_t pos_;
    std::string* error_;
    std::string context_;
    bool ok_ = true;
};

// What the second pass needs of an image class record.
struct PendingClass {
    bool image = false;
    int32_t superIndex = kNoSuperclass;
    std::vector<int32_t> interfaces;
};

template <typename Record>
Record* NewRecord() {
    return static_cast<Record*>(RuntimeAllocateRecord(sizeof(Record)));
}

template <typename Record>
Record** Tail(Record** head) {
    while (*head) head = &(*head)->next;
    return head;
}

StringHandle NewName(const Text& t) { return NewString(t.bytes, t.length); }

ClassObject* ReadImageClass(RecordReader& r, PendingClass& pending) {
    int32_t instanceSize = int32_t(r.Word());
    Text name = r.Name();
    pending.superIndex = int32_t(r.Word());
    uint32_t lifecycle = r.Word();
    void* constructor = nullptr;
    void* destructor = nullptr;
    if (lifecycle) {
        constructor = r.Code();
        destructor = r.Code();
    }
    bool isInterface = (r.Word() & kInterfaceFlagMask) != 0;
    uint32_t interfaceCount = r.Count(1);
    for (uint32_t i = 0; i < interfaceCount && r.ok(); ++i) pending.interfaces.push_back(int32_t(r.Word()));
    if (!r.ok()) return nullptr;

    ClassObject* cls = NewClassObject();
    cls->instanceSize = instanceSize;
    cls->name = NewName(name);
    cls->isInterface = isInterface ? 1 : 0;
    cls->constructor = reinterpret_cast<ObjectLifecycleRoutine>(constructor);
    cls->destructor = reinterpret_cast<ObjectLifecycleRoutine>(destructor);

    uint32_t methodCount = r.Count(isInterface ? 1 : kMethodEntryWords);
    MethodRecord** methods = &cls->methods;
    for (uint32_t i = 0; i < methodCount && r.ok(); ++i) {
        auto* m = NewRecord<MethodRecord>();
        m->name = NewName(r.Name());
        if (!isInterface) m->routine = r.Code();
        *methods = m;
        methods = &m->next;
    }
    uint32_t handlerCount = r.Count(kHandlerEntryWords);
    EventHandlerRecord** handlers = &cls->handlers;
    for (uint32_t i = 0; i < handlerCount && r.ok(); ++i) {
        auto* h = NewRecord<EventHandlerRecord>();
        h->name = NewName(r.Name());
        h->routine = r.Code();
        h->key = int32_t(r.Word());
        *handlers = h;
        handlers = &h->next;
    }
    uint32_t menuHandlerCount = r.Count(kMenuHandlerEntryWords);
    MenuHandlerRecord** menuHandlers = &cls->menuHandlers;
    for (uint32_t i = 0; i < menuHandlerCount && r.ok(); ++i) {
        auto* h = NewRecord<MenuHandlerRecord>();
        h->menuItemName = NewName(r.Name());
        h->routine = r.Code();
        *menuHandlers = h;
        menuHandlers = &h->next;
    }
    uint32_t tableSize = r.Count(1);
    if (r.ok() && tableSize > 0) {
        cls->methodTable = static_cast<void**>(RuntimeAllocateRecord(sizeof(void*) * tableSize));
        cls->methodTableSize = tableSize;
        for (uint32_t i = 0; i < tableSize && r.ok(); ++i) cls->methodTable[i] = r.Code();
    }
    return r.ok() ? cls : nullptr;
}

void ReportBadSize(const ClassObject* cls, const ClassObject* super) {
    std::string text = kBadSizeHeading;
    text += "\tClass Name: ";
    text.append(StringBytes(cls->name), size_t(StringLength(cls->name)));
    text += "\n\tClass Size: " + std::to_string(cls->instanceSize);
    text += "\n\tSuper Name: ";
    text.append(StringBytes(super->name), size_t(StringLength(super->name)));
    text += "\n\tSuper Size: " + std::to_string(super->instanceSize) + "\n";
    WriteDebugOutput(text.c_str());
}

// Ancestors first, so that a raised superclass size reaches its subclasses.
// An instance smaller than its superclass's would let the superclass's code
// write past its end, so after the diagnostic the size is raised to match.
// The chain of unchecked image ancestors is collected and then checked from
// the top down: no recursion, however long the chain an image declares.
void CheckSizes(ClassObject** table, const std::vector<PendingClass>& pending) {
    std::vector<bool> checked(pending.size(), false);
    std::vector<int32_t> chain;
    for (size_t start = 0; start < pending.size(); ++start) {
        chain.clear();
        for (int32_t index = int32_t(start); !checked[size_t(index)];) {
            checked[size_t(index)] = true;
            chain.push_back(index);
            const PendingClass& p = pending[size_t(index)];
            if (!p.image || !table[index] || !table[index]->superclass) break;
            if (p.superIndex < 0 || !pending[size_t(p.superIndex)].image) break;
            index = p.superIndex;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            ClassObject* cls = table[*it];
            if (!pending[size_t(*it)].image || !cls || !cls->superclass) continue;
            if (cls->instanceSize < cls->superclass->instanceSize) {
                ReportBadSize(cls, cls->superclass);
                cls->instanceSize = cls->superclass->instanceSize;
            }
        }
    }
}

// Index of an image class that is its own ancestor, or -1. Only image
// classes can form a cycle (a runtime class's chain is the runtime's own),
// so the walk follows superclass indices and colours each class once.
int32_t FindSuperclassCycle(const std::vector<PendingClass>& pending) {
    enum : uint8_t { kUnvisited, kOnWalk, kDone };
    std::vector<uint8_t> state(pending.size(), kUnvisited);
    std::vector<int32_t> walk;
    for (size_t start = 0; start < pending.size(); ++start) {
        walk.clear();
        int32_t index = int32_t(start);
        while (index >= 0 && pending[size_t(index)].image && state[size_t(index)] == kUnvisited) {
            state[size_t(index)] = kOnWalk;
            walk.push_back(index);
            index = pending[size_t(index)].superIndex;
        }
        if (index >= 0 && state[size_t(index)] == kOnWalk) return index;
        for (int32_t w : walk) state[size_t(w)] = kDone;
    }
    return -1;
}

}  // namespace

bool BuildClassTable(const uint8_t* applicationRecord, const ImageBlocks& image, std::string* error) {
    RecordReader app(image, Low32(applicationRecord) - Low32(image.data), error, "the application record");
    if (applicationRecord < image.data || applicationRecord >= image.data + image.dataSize)
        return app.Fail("lies outside the data block"), false;
    uint32_t count = app.Count(1);
    if (!app.ok()) return false;

    auto** table = static_cast<ClassObject**>(RuntimeAllocateRecord(sizeof(ClassObject*) * count));
    std::vector<PendingClass> pending(count);
    // The class objects made so far stay in the list of all classes (class
    // objects are never freed); they lose the links a damaged record may
    // have given them, so that no walk along them can loop, and the
    // interface records that held those links are released.
    auto fail = [&] {
        for (uint32_t i = 0; i < count; ++i) {
            if (pending[i].image && table[i]) {
                table[i]->superclass = nullptr;
                for (InterfaceRecord* r = table[i]->interfaces; r;) {
                    InterfaceRecord* next = r->next;
                    RuntimeReleaseRecord(r);
                    r = next;
                }
                table[i]->interfaces = nullptr;
            }
        }
        RuntimeReleaseRecord(table);
        return false;
    };

    for (uint32_t i = 0; i < count; ++i) {
        std::string context = "class record " + std::to_string(i);
        uint32_t reference = app.Word();
        uint32_t offset = 0;
        RecordReader r(image, 0, error, context);
        if (!app.ok()) return fail();
        if (!r.DataOffset(reference, kWord, &offset)) return r.Fail("lies outside the data block"), fail();
        r = RecordReader(image, offset, error, context);
        uint32_t kind = r.Word();
        if (kind == kClassKindRuntime) {
            Text name = r.Name();
            if (!r.ok()) return fail();
            table[i] = FindRuntimeClass(name.bytes, name.length);
            if (!table[i]) RuntimeAssert(kAssertMissingClass, "RuntimeMain", kLineMissingRuntimeClass);
        } else if (kind == kClassKindImage) {
            pending[i].image = true;
            table[i] = ReadImageClass(r, pending[i]);
            if (!table[i]) return fail();
        } else {
            return r.Fail("has an unknown kind"), fail();
        }
    }

    for (uint32_t i = 0; i < count; ++i) {
        const PendingClass& p = pending[i];
        if (!p.image) continue;
        RecordReader r(image, 0, error, "class record " + std::to_string(i));
        if (p.superIndex < kNoSuperclass || p.superIndex >= int32_t(count))
            return r.Fail("names a superclass outside the class table"), fail();
        table[i]->superclass = p.superIndex == kNoSuperclass ? nullptr : table[p.superIndex];
        InterfaceRecord** tail = Tail(&table[i]->interfaces);
        for (int32_t index : p.interfaces) {
            if (index < 0 || index >= int32_t(count))
                return r.Fail("names an interface outside the class table"), fail();
            if (!table[index]) continue;
            auto* record = NewRecord<InterfaceRecord>();
            record->interfaceClass = table[index];
            *tail = record;
            tail = &record->next;
        }
    }
    int32_t cyclic = FindSuperclassCycle(pending);
    if (cyclic >= 0) {
        RecordReader r(image, 0, error, "class record " + std::to_string(cyclic));
        return r.Fail("is its own superclass"), fail();
    }
    CheckSizes(table, pending);

    SetClassTable(table, int32_t(count));
    return true;
}

}  // namespace vx
