/*
 * Tests that build the runtime class table from image records and check the classes it yields. A
 * DataBlock lays out a data block whose references already hold addresses. Each test appends
 * records to it word by word, then an application record listing them, and passes both blocks to
 * BuildClassTable. The tests read the classes back through ClassAt; some also call
 * BuildInterfaceTables and look up table routines. The fixture captures assertion and debug
 * output, and after each test it restores the previous hooks and clears the class table.
 */
#include "runtime/core/image/classrecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/base/assertion.h"
#include "runtime/core/base/debugoutput.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/objects/classkit.h"

namespace {

using namespace vx;

// Image references are 32-bit words, so only the low half of an address is stored.
uint32_t Low32(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// A data block laid out as the loader leaves it: references already hold
// addresses (their low 32 bits) of the code and data blocks.
class DataBlock {
public:
    // Bytes are zero-filled up front and writes go into existing elements without growing the
    // vector, so the capacity must cover everything a test appends; the 20000-class tests pass a
    // larger one.
    explicit DataBlock(size_t capacity = 4096) : data_(capacity, 0) {}
    uint32_t Here() const { return size_; }
    uint32_t Word(uint32_t w) {
        uint32_t at = size_;
        std::memcpy(&data_[size_], &w, 4);
        size_ += 4;
        return at;
    }
    // Because the vector never grows, data_.data() stays fixed and references written earlier keep
    // pointing at their targets.
    void DataRef(uint32_t offset) { Word(Low32(data_.data()) + offset); }
    void CodeRef(uint32_t offset) { Word(Low32(code_) + offset); }
    // Text (length byte, characters, NUL, padding), then its string record.
    uint32_t String(const char* text) {
        uint32_t length = uint32_t(std::strlen(text));
        uint32_t textAt = size_;
        data_[size_] = uint8_t(length);
        std::memcpy(&data_[size_ + 1], text, length);
        // Rounds the length byte, text and NUL up to whole words: "Run" takes 3+2 = 5 bytes,
        // (3+2+3)/4*4 = 8; "recordswindow" takes 15, (13+5)/4*4 = 16.
        size_ += (length + 2 + 3) / 4 * 4;
        // The returned offset is the record (1, text reference, length, length), not the text, and
        // callers reference the record.
        uint32_t record = Word(1);
        DataRef(textAt);
        Word(length);
        Word(length);
        return record;
    }
    void Patch(uint32_t at, uint32_t w) { std::memcpy(&data_[at], &w, 4); }
    // The data block ends at size_, not at the capacity, so a reference past the appended words
    // counts as outside it; the code block is the fixed 64 bytes.
    ImageBlocks Blocks() const { return {code_, sizeof code_, data_.data(), size_}; }
    const uint8_t* At(uint32_t offset) const { return data_.data() + offset; }
    void* Code(uint32_t offset) { return code_ + offset; }

private:
    uint8_t code_[64] = {};
    std::vector<uint8_t> data_;
    uint32_t size_ = 0;
};

// Globals, because the hooks are captureless lambdas passed as plain function pointers.
std::vector<std::string> g_assertions;
std::string g_debugOutput;

class ClassRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_assertions.clear();
        g_debugOutput.clear();
        // Records each failed assertion; the build still goes on, as the first test shows with
        // ClassAt(1) null after one assertion.
        previousPresenter_ = SetAssertionPresenter([](const char* m) {
            g_assertions.push_back(m);
            return true;
        });
        previousOutput_ = SetDebugOutputCaptureForTesting([](const char* t) { g_debugOutput += t; });
        // The built-in class persists between tests, so it is defined only on the first run.
        if (!FindBuiltinClass("RecordsWindow")) {
            ClassKit("RecordsWindow").InstanceSize(100).Define();
        }
    }
    void TearDown() override {
        SetAssertionPresenter(previousPresenter_);
        SetDebugOutputCaptureForTesting(previousOutput_);
        // Clears the class table so the next test starts with none.
        SetClassTable(nullptr, 0);
    }
    AssertionPresenter previousPresenter_ = nullptr;
    DebugOutputCapture previousOutput_ = nullptr;
};

TEST_F(ClassRecordsTest, BuildsRuntimeAndImageClassesInRecordOrder) {
    DataBlock b;
    uint32_t windowName = b.String("recordswindow");
    uint32_t missingName = b.String("NoSuchClass");
    uint32_t window1Name = b.String("Window1");
    uint32_t ifaceName = b.String("Runnable");
    uint32_t runName = b.String("Run");
    uint32_t enableName = b.String("EnableMenuItems");
    uint32_t fileOpenName = b.String("FileOpen");

    // A runtime record: kind 1, then a name reference. The lowercase name still resolves to
    // RecordsWindow, and the unknown name leaves a null class.
    uint32_t runtimeRecord = b.Word(1);
    b.DataRef(windowName);
    uint32_t missingRecord = b.Word(1);
    b.DataRef(missingName);

    // An image class record: kind 0, instance size, name, superclass index, lifecycle word (1 adds
    // constructor and destructor words), interface flag, then five counted lists: interfaces,
    // methods, event handlers, menu handlers, method table.
    uint32_t window1Record = b.Word(0);
    b.Word(128);
    b.DataRef(window1Name);
    b.Word(0);  // superclass: class 0
    b.Word(1);  // lifecycle
    b.CodeRef(0x10);
    b.Word(0);      // no destructor
    b.Word(0x100);  // interface flag: only the low byte counts
    b.Word(1);      // interfaces
    b.Word(3);      // class 3, defined further on
    b.Word(1);      // methods
    b.DataRef(runName);
    b.CodeRef(0x20);
    b.Word(1);  // event handlers
    b.DataRef(enableName);
    b.CodeRef(0x30);
    b.Word(5);
    b.Word(1);  // menu handlers
    b.DataRef(fileOpenName);
    b.CodeRef(0x34);
    b.Word(2);  // method table
    b.Word(0);
    b.CodeRef(0x38);

    // Its superclass of -1 means none, and its lifecycle word of 0 means no constructor or
    // destructor words follow; its method list holds names only.
    uint32_t ifaceRecord = b.Word(0);
    b.Word(24);
    b.DataRef(ifaceName);
    b.Word(uint32_t(-1));
    b.Word(0);
    b.Word(1);  // interface
    b.Word(0);
    b.Word(1);  // one method name, no code
    b.DataRef(runName);
    b.Word(0);
    b.Word(0);
    b.Word(0);

    // The seven zeros are the lifecycle word, the flag and the five list counts.
    uint32_t smallRecord = b.Word(0);
    b.Word(20);  // smaller than Window1's 128
    b.Word(0);   // anonymous
    b.Word(2);
    for (int i = 0; i < 7; ++i) b.Word(0);

    // The application record is the class count followed by one reference per record, in
    // class-index order.
    uint32_t app = b.Word(5);
    for (uint32_t r : {runtimeRecord, missingRecord, window1Record, ifaceRecord, smallRecord}) b.DataRef(r);
    b.Word(0);

    std::string error;
    ASSERT_TRUE(BuildClassTable(b.At(app), b.Blocks(), &error)) << error;
    ASSERT_EQ(5, ClassCount());
    ClassObject* window = FindBuiltinClass("RecordsWindow");
    EXPECT_EQ(window, ClassAt(0));
    EXPECT_EQ(nullptr, ClassAt(1));
    ASSERT_EQ(1u, g_assertions.size());
    EXPECT_NE(std::string::npos, g_assertions[0].find("Failed Assertion: 2"));

    ClassObject* window1 = ClassAt(2);
    ClassObject* iface = ClassAt(3);
    ClassObject* small = ClassAt(4);
    EXPECT_EQ("Window1", std::string(StringBytes(window1->name)));
    EXPECT_EQ(window, window1->superclass);
    EXPECT_EQ(128, window1->instanceSize);
    EXPECT_EQ(0, window1->builtIn);
    EXPECT_EQ(0, window1->isInterface);
    EXPECT_EQ(b.Code(0x10), reinterpret_cast<void*>(window1->constructor));
    EXPECT_EQ(nullptr, window1->destructor);
    ASSERT_NE(nullptr, window1->interfaces);
    EXPECT_EQ(iface, window1->interfaces->interfaceClass);
    ASSERT_NE(nullptr, window1->methods);
    EXPECT_EQ(b.Code(0x20), window1->methods->routine);
    ASSERT_NE(nullptr, window1->handlers);
    EXPECT_EQ("EnableMenuItems", std::string(StringBytes(window1->handlers->name)));
    EXPECT_EQ(5, window1->handlers->key);
    EXPECT_EQ(b.Code(0x30), window1->handlers->routine);
    ASSERT_NE(nullptr, window1->menuHandlers);
    EXPECT_EQ("FileOpen", std::string(StringBytes(window1->menuHandlers->menuItemName)));
    EXPECT_EQ(b.Code(0x34), window1->menuHandlers->routine);
    ASSERT_EQ(2u, window1->methodTableSize);
    EXPECT_EQ(nullptr, window1->methodTable[0]);
    EXPECT_EQ(b.Code(0x38), window1->methodTable[1]);

    EXPECT_EQ(1, iface->isInterface);
    EXPECT_EQ(nullptr, iface->superclass);
    ASSERT_NE(nullptr, iface->methods);
    EXPECT_EQ("Run", std::string(StringBytes(iface->methods->name)));

    EXPECT_EQ(nullptr, small->name);
    EXPECT_EQ(window1, small->superclass);
    // Anonymous, so the report prints an empty class name while its size is raised from 20 to 128.
    EXPECT_EQ(128, small->instanceSize);  // raised to the superclass's
    EXPECT_EQ(
        "!!! RuntimeInit -- Bad class object size\n\tClass Name: \n\tClass Size: 20\n"
        "\tSuper Name: Window1\n\tSuper Size: 128\n",
        g_debugOutput);

    // The interface tables connect the classes built here.
    ASSERT_TRUE(BuildInterfaceTables());
    ObjectHeader object = {1, small, nullptr, nullptr};
    // small lists no interfaces itself but inherits Window1's listing of class 3, so slot 1 finds
    // Window1's Run at 0x20.
    EXPECT_EQ(b.Code(0x20), FindInterfaceVTableCode(&object, 1, 3));
    ObjectHeader window1Object = {1, window1, nullptr, nullptr};
    // Slot 1 is Window1's method table entry 1; entry 0 is empty.
    EXPECT_EQ(b.Code(0x38), FindVTableCode(&window1Object, 1));
}

// Damaged records: each case spoils one word of a small valid image.
TEST_F(ClassRecordsTest, DamagedRecordsGiveAnErrorInsteadOfAStrayRead) {
    // Each case patches one word of the valid image built below; expected is a substring of the
    // error, or null when the build must succeed.
    struct Case {
        const char* what;
        std::function<void(DataBlock&, uint32_t record, uint32_t app)> spoil;
        const char* expected;
    } cases[] = {
        {"intact", [](DataBlock&, uint32_t, uint32_t) {}, nullptr},
        {"class count", [](DataBlock& b, uint32_t, uint32_t app) { b.Patch(app, 0x40000000); }, "larger than"},
        {"class reference", [](DataBlock& b, uint32_t, uint32_t app) { b.Patch(app + 4, 0x10); }, "outside"},
        {"kind", [](DataBlock& b, uint32_t record, uint32_t) { b.Patch(record, 7); }, "unknown kind"},
        {"name", [](DataBlock& b, uint32_t record, uint32_t) { b.Patch(record + 8, Low32(b.At(0)) + 0x8000); },
         "string outside"},
        {"superclass", [](DataBlock& b, uint32_t record, uint32_t) { b.Patch(record + 12, 1); }, "superclass outside"},
        {"cycle", [](DataBlock& b, uint32_t record, uint32_t) { b.Patch(record + 12, 0); }, "its own superclass"},
        {"constructor", [](DataBlock& b, uint32_t record, uint32_t) { b.Patch(record + 20, Low32(b.Code(0)) + 64); },
         "code block"},
        {"interface", [](DataBlock& b, uint32_t record, uint32_t) { b.Patch(record + 36, 9); }, "interface outside"},
        {"method count", [](DataBlock& b, uint32_t record, uint32_t) { b.Patch(record + 40, 1000); }, "larger than"},
    };
    // Word offsets within the record: +8 name, +12 superclass, +20 constructor, +36 first
    // interface index, +40 method count.
    for (const Case& c : cases) {
        DataBlock b;
        uint32_t name = b.String("Damaged");
        uint32_t record = b.Word(0);
        b.Word(24);
        b.DataRef(name);
        b.Word(uint32_t(-1));
        b.Word(1);  // lifecycle
        b.CodeRef(4);
        b.CodeRef(8);
        b.Word(0);
        b.Word(1);  // one interface: class 0 itself
        b.Word(0);
        b.Word(0);  // methods, handlers, menu handlers, method table
        b.Word(0);
        b.Word(0);
        b.Word(0);
        uint32_t app = b.Word(1);
        b.DataRef(record);
        c.spoil(b, record, app);
        // Classes made after mark are released below, and the heap total must return to heapBefore
        // even after a failed build.
        ClassObject* mark = FirstClass();
        uint32_t heapBefore = RuntimeHeapBytesInUse();
        std::string error;
        bool ok = BuildClassTable(b.At(app), b.Blocks(), &error);
        if (!c.expected) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(1, ClassCount());
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_NE(std::string::npos, error.find(c.expected)) << c.what << ": " << error;
            // A failed build installs no classes at all.
            EXPECT_EQ(0, ClassCount()) << c.what;
        }
        // Whatever the build made, classes and all, can be released again.
        DiscardImageClassesForTesting(mark);
        EXPECT_EQ(heapBefore, RuntimeHeapBytesInUse()) << c.what;
    }

    DataBlock b;
    std::string error;
    // A pointer outside the data block is rejected as the application record.
    uint8_t elsewhere[8] = {};
    EXPECT_FALSE(BuildClassTable(elsewhere, b.Blocks(), &error));
    EXPECT_NE(std::string::npos, error.find("application record"));
}

// Superclass chains as long as an image can make them: the size check and
// the cycle check walk them without recursion, each class once.
TEST_F(ClassRecordsTest, LongSuperclassChainsAreCheckedWithoutRecursion) {
    // Each record is 11 words (44 bytes) plus a 4-byte reference in the application record, hence
    // 48 bytes per class of capacity.
    constexpr uint32_t kClasses = 20000;
    struct Case {
        const char* what;
        uint32_t firstSuper;  // superclass of class 0
        bool ok;
    } cases[] = {{"chain", uint32_t(-1), true}, {"cycle through every class", kClasses - 1, false}};
    for (const Case& c : cases) {
        DataBlock b(kClasses * 48 + 4096);
        std::vector<uint32_t> records;
        for (uint32_t i = 0; i < kClasses; ++i) {
            records.push_back(b.Word(0));
            // Class 0 has 200; every later class has 24 and its superclass is the one before, so
            // each size is raised along the chain.
            b.Word(i == 0 ? 200 : 24);  // smaller than the superclass: raised
            b.Word(0);                  // no name
            b.Word(i == 0 ? c.firstSuper : i - 1);
            for (int w = 0; w < 7; ++w) b.Word(0);  // lifecycle, flag, counts
        }
        uint32_t app = b.Word(kClasses);
        for (uint32_t r : records) b.DataRef(r);
        ClassObject* mark = FirstClass();
        std::string error;
        bool ok = BuildClassTable(b.At(app), b.Blocks(), &error);
        EXPECT_EQ(c.ok, ok) << c.what << ": " << error;
        if (ok) {
            // 200 reaches the last class only if each size is raised after its superclass's.
            EXPECT_EQ(200, ClassAt(int32_t(kClasses - 1))->instanceSize);
        } else {
            EXPECT_NE(std::string::npos, error.find("its own superclass")) << error;
        }
        DiscardImageClassesForTesting(mark);
    }
}

// Every class of a long chain lists an interface whose methods only the
// root defines: each table finds the root's routines, and the search up the
// chain is not repeated for every class (which took minutes).
TEST_F(ClassRecordsTest, LongChainsListingAnInterfaceFindTheRootsMethods) {
    // A chain record is 12 words (48 bytes) plus its 4-byte reference; 64 per class leaves room
    // for the names and the first two records.
    constexpr uint32_t kClasses = 20000, kMethods = 8;
    DataBlock b(kClasses * 64 + 4096);
    uint32_t names[kMethods];
    for (uint32_t m = 0; m < kMethods; ++m) names[m] = b.String(("Method" + std::to_string(m)).c_str());
    std::vector<uint32_t> records;
    records.push_back(b.Word(0));  // class 0: the interface
    b.Word(24);
    b.Word(0);
    b.Word(uint32_t(-1));
    b.Word(0);
    b.Word(1);  // interface
    b.Word(0);
    b.Word(kMethods);
    for (uint32_t name : names) b.DataRef(name);
    for (int w = 0; w < 3; ++w) b.Word(0);
    // The root gives each method name a routine at 0x10 + 4*m, for example Method3 at 0x1C.
    records.push_back(b.Word(0));  // class 1: the root, defining every method
    b.Word(24);
    b.Word(0);
    b.Word(uint32_t(-1));
    b.Word(0);
    b.Word(0);
    b.Word(0);
    b.Word(kMethods);
    for (uint32_t m = 0; m < kMethods; ++m) {
        b.DataRef(names[m]);
        b.CodeRef(0x10 + 4 * m);
    }
    for (int w = 0; w < 3; ++w) b.Word(0);
    // Each class lists interface 0, defines no methods and has the previous class as superclass,
    // so the chain ends at the root.
    for (uint32_t i = 2; i < kClasses; ++i) {  // the chain, each listing the interface
        records.push_back(b.Word(0));
        b.Word(24);
        b.Word(0);
        b.Word(i - 1);
        b.Word(0);
        b.Word(0);
        b.Word(1);
        b.Word(0);
        for (int w = 0; w < 4; ++w) b.Word(0);
    }
    uint32_t app = b.Word(kClasses);
    for (uint32_t r : records) b.DataRef(r);
    ClassObject* mark = FirstClass();
    std::string error;
    ASSERT_TRUE(BuildClassTable(b.At(app), b.Blocks(), &error)) << error;
    ASSERT_TRUE(BuildInterfaceTables());
    // Interface slots start at 1: slot m+1 must find the root's m-th routine from the second,
    // middle and last class of the chain.
    for (uint32_t index : {2u, kClasses / 2, kClasses - 1}) {
        ObjectHeader object = {1, ClassAt(int32_t(index)), nullptr, nullptr};
        for (uint32_t m = 0; m < kMethods; ++m)
            EXPECT_EQ(b.Code(0x10 + 4 * m), FindInterfaceVTableCode(&object, int32_t(m + 1), 0)) << index << " " << m;
    }
    DiscardImageClassesForTesting(mark);
}

}  // namespace
