// The raise's frame walk over a simulated stack and code block: marker and
// table decoding, release order, handler matching, opcode 7, the exception
// slot and the rules that end the walk.
#include "runtime/core/objects/framewalk.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/core/base/assertion.h"

namespace vx::unwind {
namespace {

// The simulated stack spans kStackBase up to kStackBase + kStackSize, and code bytes start at
// kCodeBase and grow upward as methods are emitted.
constexpr uint32_t kStackBase = 0x10000;
constexpr uint32_t kStackSize = 0x4000;
constexpr uint32_t kCodeBase = 0x400000;

// Implements FrameMachine over two byte vectors: code through Byte, stack words through Word and
// SetWord. Every release or catch query is appended to log, so tests can check the order of the
// walk's side effects.
class SimulatedMachine : public FrameMachine {
public:
    SimulatedMachine() : stack_(kStackSize) {}

    bool Byte(uint32_t address, uint8_t* value) const override {
        // Only emitted code is served: anything below kCodeBase, or at or past the last emitted
        // byte, returns false.
        if (address < kCodeBase || address - kCodeBase >= code_.size()) return false;
        *value = code_[address - kCodeBase];
        return true;
    }
    bool Readable(uint32_t address, uint32_t size) const override {
        // A range counts as readable only if it lies wholly inside the stack or wholly inside the
        // emitted code; a range straddling either end is rejected.
        bool inStack = address >= kStackBase && address + size <= kStackBase + kStackSize;
        bool inCode = address >= kCodeBase && address + size <= kCodeBase + code_.size();
        return inStack || inCode;
    }
    uint32_t Word(uint32_t address) const override {
        // stack_.at throws std::out_of_range outside the stack, including addresses below
        // kStackBase, whose subtraction wraps to a huge index.
        const uint8_t* p = &stack_.at(address - kStackBase);
        // Little-endian; the top byte is widened to uint32_t before the 24-bit shift, so the shift
        // does not go into the sign bit of an int.
        return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    }
    void SetWord(uint32_t address, uint32_t value) override {
        for (int i = 0; i < 4; ++i) stack_.at(address - kStackBase + i) = uint8_t(value >> (8 * i));
    }
    // Releases are only logged, as "string N" or "object N", with the handle found in the slot.
    void ReleaseString(uint32_t handle) override { log.push_back("string " + std::to_string(handle)); }
    void ReleaseObject(uint32_t handle) override { log.push_back("object " + std::to_string(handle)); }
    bool Catches(int32_t classIndex) override {
        // Logged before answering, so a test sees which handlers were offered and in what order;
        // the answer is whether the class was put in caught.
        log.push_back("try " + std::to_string(classIndex));
        return caught.count(classIndex) != 0;
    }

    // Lays out a call (E8 rel32), its marker with `program`, a few bytes of
    // method code, the epilogue and `table`; returns the marker's address.
    uint32_t Method(const std::vector<uint8_t>& program, const std::vector<uint8_t>& table) {
        // A call with zero displacement; the marker starts right after it, where this call's
        // return address would point.
        Emit({0xE8, 0, 0, 0, 0});
        uint32_t marker = Here();
        // The length byte counts the filler plus two bytes per program byte: a 4-byte program
        // gives 1 + 2 * 4 = 9.
        Emit({kMarkerJump, uint8_t(1 + 2 * program.size()), kMarkerFiller});
        // Each program byte is preceded by kMarkerJump.
        for (uint8_t b : program) Emit({kMarkerJump, b});
        Emit({0x8B, 0x45, 0xF8, 0xC9, 0xC9, 0xC3, 0x90});  // code with a near miss of the end bytes
        // The real end sequence; the table begins at the next byte.
        Emit({0xC9, 0xC3, 0x2F});
        Emit(table);
        return marker;
    }
    uint32_t Here() const { return kCodeBase + uint32_t(code_.size()); }
    void Emit(const std::vector<uint8_t>& bytes) { code_.insert(code_.end(), bytes.begin(), bytes.end()); }
    // A frame as the walk reads it: the caller's frame pointer at frame, the return address at
    // frame + 4.
    void Frame(uint32_t frame, uint32_t caller, uint32_t returnAddress) {
        SetWord(frame, caller);
        SetWord(frame + 4, returnAddress);
    }

    std::vector<std::string> log;
    std::set<int32_t> caught;

private:
    std::vector<uint8_t> stack_;
    std::vector<uint8_t> code_;
};

// A handler entry whose target is `target`, written at the machine's current end.
std::vector<uint8_t> HandlerEntry(const SimulatedMachine& m, size_t tableBytesBefore, uint32_t methodStart,
                                  int16_t classIndex, uint32_t target) {
    (void)m;
    // The offset is measured from its own four-byte field, which follows the opcode and two class
    // bytes; callers pass the table's start as methodStart. Example: with 8 table bytes before the
    // entry the field is at tableStart + 11, so a target of tableStart - 40 gives -51, stored as
    // 0xFFFFFFCD.
    uint32_t field = methodStart + uint32_t(tableBytesBefore) + 3;
    uint32_t offset = target - field;
    // Class index and offset are big-endian, high byte first.
    return {kTableHandler,         uint8_t(uint16_t(classIndex) >> 8),
            uint8_t(classIndex),   uint8_t(offset >> 24),
            uint8_t(offset >> 16), uint8_t(offset >> 8),
            uint8_t(offset)};
}

// Address where Method() will put the first table byte for a program of n bytes.
uint32_t TableStart(const SimulatedMachine& m, size_t programBytes) {
    // The sum of what Method() emits before the table: 5 call bytes, a 3-byte marker header, 2
    // bytes per program byte, 7 code bytes and the 3-byte end sequence; one program byte gives
    // Here() + 20.
    return m.Here() + 5 + 3 + 2 * programBytes + 7 + 3;
}

TEST(CallSiteMarker, DecodesProgramsAndReportsUnknownOpcodes) {
    SimulatedMachine m;
    // The reader stops at the first kSiteEnd, but the marker's declared length still covers both.
    uint32_t site = m.Method({kSiteReleaseObject, 0, kSiteEnd, kSiteEnd}, {kTableEnd});
    ASSERT_TRUE(IsCallSiteMarker(m, site));
    // The byte before the marker is the call's last displacement byte, which is not a marker.
    EXPECT_FALSE(IsCallSiteMarker(m, site - 1));
    CallSiteReader reader(m, site);
    CallSiteOp op;
    ASSERT_TRUE(reader.Next(&op));
    EXPECT_EQ(op.op, kSiteReleaseObject);
    EXPECT_EQ(op.offset, 0);
    EXPECT_FALSE(reader.Next(&op));
    // MarkerEnd comes from the length byte, not the end opcode: jump and length bytes plus the
    // declared 9.
    EXPECT_EQ(reader.MarkerEnd(), site + 2 + 9);

    // Static so the capture-less lambda below can use it and still convert to the
    // AssertionPresenter function pointer.
    static std::vector<std::string> reported;
    reported.clear();
    AssertionPresenter previous = SetAssertionPresenter([](const char* message) {
        reported.push_back(message);
        return true;
    });
    // 3 and 9 are not site opcodes, so each is reported and skipped; 8 is the operand of
    // kSiteReleaseString.
    uint32_t bad = m.Method({3, kSiteOutsideHandlers, 9, kSiteReleaseString, 8, kSiteEnd}, {kTableEnd});
    CallSiteReader badReader(m, bad);
    std::vector<int> ops;
    while (badReader.Next(&op)) ops.push_back(op.op);
    // Restored before the ASSERT below can end the test early with the recording presenter still
    // installed.
    SetAssertionPresenter(previous);
    EXPECT_EQ(ops, (std::vector<int>{kSiteOutsideHandlers, kSiteReleaseString}));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("Failed Assertion: 4"), std::string::npos);
    EXPECT_NE(reported[0].find("win32exception : 123"), std::string::npos);
}

TEST(CallSiteMarker, ProgramWithoutEndStopsAtTheMarkersLength) {
    SimulatedMachine m;
    // n = 3 declares one program byte; the release opcode's operand lies past it.
    uint32_t site = m.Here();
    m.Emit({kMarkerJump, 3, kMarkerFiller, kMarkerJump, kSiteReleaseString, kMarkerJump, 4});
    CallSiteReader reader(m, site);
    CallSiteOp op;
    // A release opcode whose operand lies beyond the declared length yields no op, rather than one
    // decoded from the bytes that follow.
    EXPECT_FALSE(reader.Next(&op));
}

TEST(MethodTable, DecodesBigEndianOperandsAndSkipsUnknownOpcodes) {
    SimulatedMachine m;
    uint32_t tableStart = TableStart(m, 1);
    // Any code address serves as a handler; this one lies 40 bytes before the table.
    uint32_t handler = tableStart - 40;
    // 1 and 7 are not table opcodes and are skipped; 0xFF 0xF8 is the big-endian 16-bit offset -8,
    // and 0x01 0x02 is 0x102.
    std::vector<uint8_t> table = {1, kTableReleaseString, 0xFF, 0xF8, 7, kTableReleaseObject, 0x01, 0x02};
    std::vector<uint8_t> entry = HandlerEntry(m, table.size(), tableStart, -2, handler);
    table.insert(table.end(), entry.begin(), entry.end());
    table.push_back(kTableEnd);
    uint32_t site = m.Method({kSiteEnd}, table);
    CallSiteReader reader(m, site);
    // Starting at the marker's end, the search has to pass the near-miss C9 C3 90 and stop after
    // C9 C3 2F.
    ASSERT_EQ(FindMethodTable(m, reader.MarkerEnd()), tableStart);

    MethodTableReader tableReader(m, tableStart);
    TableEntry e;
    ASSERT_TRUE(tableReader.Next(&e));
    EXPECT_EQ(e.op, kTableReleaseString);
    EXPECT_EQ(e.frameOffset, -8);
    ASSERT_TRUE(tableReader.Next(&e));
    EXPECT_EQ(e.op, kTableReleaseObject);
    EXPECT_EQ(e.frameOffset, 0x102);
    ASSERT_TRUE(tableReader.Next(&e));
    EXPECT_EQ(e.op, kTableHandler);
    EXPECT_EQ(e.classIndex, -2);
    EXPECT_EQ(e.handler, handler);
    EXPECT_FALSE(tableReader.Next(&e));
}

TEST(MethodTable, ScanAndTableStopAtTheEndOfTheCode) {
    SimulatedMachine m;
    // C9 C3 with no 2F before the code ends: no table, so 0 is returned.
    m.Emit({0x90, 0xC9, 0xC3});
    EXPECT_EQ(FindMethodTable(m, kCodeBase), 0u);
    // A handler opcode followed by only one of its six operand bytes, and then the end of the
    // code.
    m.Emit({0x2F, kTableHandler, 0x00});
    MethodTableReader reader(m, kCodeBase + 4);
    TableEntry e;
    EXPECT_FALSE(reader.Next(&e));
}

// Two compiled methods: A called the raise routine, B called A.
struct TwoMethods : ::testing::Test {
    // Frames lie upward from the raise frame, A 0x40 above it, then B and a runtime frame 0x80
    // apart each, all within the 4096-byte step the walk allows.
    static constexpr uint32_t kRaiseFrame = kStackBase + 0x1000;
    static constexpr uint32_t kFrameA = kRaiseFrame + 0x40;
    static constexpr uint32_t kFrameB = kFrameA + 0x80;
    static constexpr uint32_t kOuterFrame = kFrameB + 0x80;

    // A: handler for class 5, then releases its object local at -8.
    // B: its call to A releases the string argument at offset 4; handler for class 2.
    void Build(std::vector<uint8_t> programB) {
        uint32_t tableA = TableStart(m, 1);
        handlerA = tableA - 20;
        // A's handler entry comes before its release entry, so it is offered before A's local is
        // released.
        std::vector<uint8_t> table = HandlerEntry(m, 0, tableA, 5, handlerA);
        table.insert(table.end(), {kTableReleaseObject, 0xFF, 0xF8, kTableEnd});
        uint32_t siteA = m.Method({kSiteEnd}, table);

        uint32_t tableB = TableStart(m, programB.size());
        handlerB = tableB - 30;
        uint32_t siteB = m.Method(programB, HandlerEntry(m, 0, tableB, 2, handlerB));
        m.Emit({kTableEnd});

        // Each frame's return address names the method owning the next frame up: the raise routine
        // returns into A, and A returns to B's call site.
        m.Frame(kRaiseFrame, kFrameA, siteA);
        m.Frame(kFrameA, kFrameB, siteB);
        m.Frame(kFrameB, kOuterFrame, kCodeBase);  // a runtime frame: no marker there
        m.Frame(kOuterFrame, 0, kCodeBase);
        m.SetWord(kFrameA - 8, 1111);
        m.SetWord(kFrameA - 4, 9999);  // A's exception slot
        // B's site offset 4 counts from kFrameA + 8, past A's saved frame pointer and return
        // address, so the argument is at kFrameA + 12.
        m.SetWord(kFrameA + 8 + 4, 2222);
    }

    SimulatedMachine m;
    uint32_t handlerA = 0, handlerB = 0;
};

TEST_F(TwoMethods, ReleasesInOrderAndLandsInTheFirstMatchingHandler) {
    Build({kSiteReleaseString, 4, kSiteEnd});
    m.caught = {2};
    Landing landing = WalkFrames(m, kRaiseFrame);
    ASSERT_TRUE(landing.found);
    EXPECT_EQ(landing.framePointer, kFrameB);
    EXPECT_EQ(landing.handler, handlerB);
    EXPECT_EQ(landing.exceptionSlot, kFrameB - 4);
    // A's handler is asked, A's table releases its local, B's call site releases the argument,
    // then B's handler takes the exception.
    EXPECT_EQ(m.log, (std::vector<std::string>{"try 5", "object 1111", "string 2222", "try 2"}));
    // Each released slot is zeroed after its release.
    EXPECT_EQ(m.Word(kFrameA - 8), 0u);
    EXPECT_EQ(m.Word(kFrameA + 12), 0u);
    EXPECT_EQ(m.Word(kFrameA - 4), 0u) << "a frame passed without a handler clears its exception slot";
}

TEST_F(TwoMethods, HandlerListedBeforeALocalTakesTheExceptionBeforeTheLocalIsReleased) {
    Build({kSiteEnd});
    // Class 5 is caught in A before A's release entry is reached, so the local stays as it was.
    m.caught = {5};
    Landing landing = WalkFrames(m, kRaiseFrame);
    ASSERT_TRUE(landing.found);
    EXPECT_EQ(landing.framePointer, kFrameA);
    EXPECT_EQ(landing.handler, handlerA);
    EXPECT_EQ(m.log, (std::vector<std::string>{"try 5"}));
    EXPECT_EQ(m.Word(kFrameA - 8), 1111u);
}

TEST_F(TwoMethods, OutsideProtectedCodeSkipsHandlersButStillReleases) {
    // kSiteOutsideHandlers keeps B's handler from being offered even though 2 is caught, yet the
    // string argument is still released; with no other handler, nothing is found.
    Build({kSiteOutsideHandlers, kSiteReleaseString, 4, kSiteEnd});
    m.caught = {2};
    Landing landing = WalkFrames(m, kRaiseFrame);
    EXPECT_FALSE(landing.found);
    EXPECT_EQ(m.log, (std::vector<std::string>{"try 5", "object 1111", "string 2222"}));
}

TEST(FrameWalk, EndsAtFramesBeyondTheStepLimitOrUnreadable) {
    struct Case {
        const char* name;
        uint32_t callerOfRaise;
        bool reached;
    };
    constexpr uint32_t raise = kStackBase + 0x100;
    const Case cases[] = {
        {"exactly 4096 bytes up", raise + 4096, true},
        {"4097 bytes up", raise + 4097, false},
        {"below the raise frame", raise - 0x10, false},
        {"outside readable memory", 0x7FFF0000u, false},
    };
    for (const Case& c : cases) {
        SimulatedMachine m;
        m.caught = {1};
        uint32_t tableStart = TableStart(m, 1);
        std::vector<uint8_t> table = HandlerEntry(m, 0, tableStart, 1, tableStart);
        table.push_back(kTableEnd);
        uint32_t site = m.Method({kSiteEnd}, table);
        // A return address with no marker is stepped over: when the step is allowed, the walk
        // still reaches the handler one frame further up.
        m.Frame(raise, c.callerOfRaise, kCodeBase);  // the raise routine: not compiled code
        // Frames are written only where stack exists, since SetWord throws for the unreadable
        // address.
        if (m.Readable(c.callerOfRaise, 12)) {
            m.Frame(c.callerOfRaise, c.callerOfRaise + 0x40, site);
            m.Frame(c.callerOfRaise + 0x40, 0, kCodeBase);
        }
        EXPECT_EQ(WalkFrames(m, raise).found, c.reached) << c.name;
    }
}

}  // namespace
}  // namespace vx::unwind
