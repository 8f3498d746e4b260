/* The thread test application. Open runs the scenarios on Thread objects
   and logs what it sees to "result.txt"; after the event loop has run once
   (it releases what finished threads handed over), AppMain logs the thread
   objects' reference counts. */
#include "morvane.h"

typedef void* HANDLE;
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);
void __attribute__((stdcall)) Sleep(unsigned ms);
unsigned __attribute__((stdcall)) GetCurrentThreadId(void);
unsigned __attribute__((stdcall)) GetTickCount(void);
HANDLE __attribute__((stdcall)) GetCurrentThread(void);
HANDLE __attribute__((stdcall)) GetCurrentProcess(void);
int __attribute__((stdcall)) DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                                             unsigned access, int inherit, unsigned options);
unsigned __attribute__((stdcall)) WaitForSingleObject(HANDLE handle, unsigned ms);
int __attribute__((stdcall)) GetProcessAffinityMask(HANDLE process, unsigned long* processMask, unsigned long* systemMask);
unsigned long __attribute__((stdcall)) SetThreadAffinityMask(HANDLE thread, unsigned long mask);

extern const uint8_t kApp;

enum {
    kThreadClass = 0,
    kSemaphoreClass = 1,
    kSectionClass = 2,
    kWorkerClass = 3,
    kThrowerClass = 4,
    kDuplicateSameAccess = 2,
    kWaitLimitMs = 120000,
};

/* What a Worker's Run does: the word after the Thread fields. */
enum Task {
    kSectionCounter = 1,
    kSemaphoreCounter = 2,
    kStringReferences = 3,
    kObjectReferences = 4,
    kGate = 5,
    kSecondSignal = 6,
};
enum {
    kSectionIterations = 1000000,
    kSemaphoreIterations = 200000,
    kReferenceIterations = 1000000,
    kOverlapRounds = 20000,
    kContendLimitMs = 30000,
};

#include "../../support/appcode/resultlog.h"
static ObjectHandle section, semaphore, sharedObject;
static StringHandle sharedString;
static volatile int sectionCount, semaphoreCount, starts, gateOpen, secondSignalPassed, unhandled;
static volatile unsigned unhandledThread, ranOn[8];
/* Handles of the threads that ran a handler, to wait for their end. */
static HANDLE ended[16];
static volatile int endedCount;

static volatile int finishedSlots;

static void LogValue(const char* name, int value) {
    Log(name);
    Log(" ");
    LogNumber(value);
    Log("\r\n");
}

static void KeepOwnHandle(void) {
    HANDLE self = 0;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, 0, kDuplicateSameAccess);
    ended[__atomic_fetch_add(&endedCount, 1, __ATOMIC_SEQ_CST)] = self;
}

static int* TaskOf(ObjectHandle worker) { return (int*)((char*)worker + 24); }
static int Running(ObjectHandle thread) { return __atomic_load_n((int*)((char*)thread + 16), __ATOMIC_ACQUIRE); }

static void WaitFor(volatile int* value, int expected) {
    int waited = 0;
    while (__atomic_load_n(value, __ATOMIC_ACQUIRE) != expected && waited < kWaitLimitMs) Sleep(1), ++waited;
}

static void WaitUntilIdle(ObjectHandle thread) {
    int waited = 0;
    while (Running(thread) && waited < kWaitLimitMs) Sleep(1), ++waited;
}

/* The two workers of a pair start their loops together. */
static volatile int arrived;
static void MeetPartner(void) {
    int generation = __atomic_add_fetch(&arrived, 1, __ATOMIC_SEQ_CST);
    int target = (generation + 1) / 2 * 2;
    while (__atomic_load_n(&arrived, __ATOMIC_ACQUIRE) < target) {}
}

/* Rounds of the pair's two workers (slot 0 and 1) and how many of this
   worker's rounds saw the partner's count move. */
static volatile int rounds[2];
static int overlapped[2];
static int SlotOf(ObjectHandle worker) { return *(int*)((char*)worker + 28); }

/* Each worker of a pair on a processor of its own, when there are two: left
   to the scheduler, a pair can share one processor for the whole run while
   other work holds the second, and then it never runs truly side by side. */
static void OwnProcessor(ObjectHandle self) {
    unsigned long process = 0, system = 0, mask;
    int wanted = SlotOf(self);
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return;
    /* The slot's processor among those the process may use; none on one. */
    for (mask = 1; mask; mask <<= 1)
        if ((process & mask) && wanted-- == 0) break;
    if (mask && mask != process) SetThreadAffinityMask(GetCurrentThread(), mask);
}

/* Every worker runs its rounds, then both go on until the pair together saw
   enough rounds side by side, or until a time limit: on a busy machine the
   two may share a processor for long stretches, so neither stops while the
   other still waits for its partner to run beside it. */
static int Contending(ObjectHandle self, int round) {
    int slot = SlotOf(self), partner = __atomic_load_n(&rounds[1 - slot], __ATOMIC_RELAXED);
    static int seen[2];
    static unsigned deadline;
    if (round == 0) overlapped[slot] = 0, seen[slot] = partner, deadline = GetTickCount() + kContendLimitMs;
    if (partner != seen[slot]) __atomic_store_n(&overlapped[slot], overlapped[slot] + 1, __ATOMIC_RELAXED), seen[slot] = partner;
    __atomic_store_n(&rounds[slot], round + 1, __ATOMIC_RELAXED);
    if (round < kReferenceIterations) return 1;
    if (__atomic_load_n(&overlapped[0], __ATOMIC_RELAXED) + __atomic_load_n(&overlapped[1], __ATOMIC_RELAXED) >=
        kOverlapRounds)
        return 0;
    return (round & 0xFFFF) != 0 || (int)(GetTickCount() - deadline) < 0;
}

int WorkerRun(ObjectHandle self) {
    int i;
    KeepOwnHandle();
    switch (*TaskOf(self)) {
        case kSectionCounter:
            MeetPartner();
            for (i = 0; i < kSectionIterations; ++i) {
                criticalsection_enter(section);
                criticalsection_enter(section); /* re-entrant for its holder */
                sectionCount = sectionCount + 1;
                criticalsection_leave(section);
                criticalsection_leave(section);
            }
            break;
        case kSemaphoreCounter:
            MeetPartner();
            for (i = 0; i < kSemaphoreIterations; ++i) {
                semaphore_signal(semaphore);
                semaphoreCount = semaphoreCount + 1;
                semaphore_release(semaphore);
            }
            break;
        /* Each round raises and drops the count; a lost update leaves it
           off by one or takes it to 0 early. Each worker runs a million
           rounds, and the pair goes on until 20000 of its rounds ran while
           the partner was running too (Contending), so that the test sees
           real contention on a loaded machine. */
        case kStringReferences:
            OwnProcessor(self);
            MeetPartner();
            for (i = 0; Contending(self, i); ++i) {
                RuntimeLockString(sharedString);
                RuntimeUnlockString(sharedString);
            }
            break;
        case kObjectReferences:
            OwnProcessor(self);
            MeetPartner();
            for (i = 0; Contending(self, i); ++i) {
                RuntimeLockObject(sharedObject);
                RuntimeUnlockObject(sharedObject);
            }
            break;
        case kGate:
            __atomic_fetch_add(&starts, 1, __ATOMIC_SEQ_CST);
            WaitFor(&gateOpen, 1);
            break;
        case kSecondSignal:
            semaphore_signal(semaphore);
            __atomic_store_n(&secondSignalPassed, 1, __ATOMIC_RELEASE);
            semaphore_release(semaphore);
            break;
    }
    ranOn[*TaskOf(self)] = GetCurrentThreadId();
    __atomic_fetch_or(&finishedSlots, 1 << SlotOf(self), __ATOMIC_RELEASE);
    return 0;
}

int ThrowerRun(ObjectHandle self) {
    (void)self;
    KeepOwnHandle();
    RuntimeNilObject();
    Log("not reached\r\n");
    return 0;
}

unsigned char OnUnhandled(ObjectHandle app, ObjectHandle error) {
    (void)app, (void)error;
    unhandledThread = GetCurrentThreadId();
    __atomic_fetch_add(&unhandled, 1, __ATOMIC_SEQ_CST);
    return 1;
}

static ObjectHandle NewWorker(int task) {
    ObjectHandle w = RuntimeNewObject(kWorkerClass);
    *TaskOf(w) = task;
    return w;
}

/* Two workers with the same task; returns when both have finished. */
static void RunPair(int task, ObjectHandle* pair) {
    pair[0] = NewWorker(task);
    pair[1] = NewWorker(task);
    *(int*)((char*)pair[1] + 28) = 1;
    rounds[0] = rounds[1] = 0;
    finishedSlots = 0;
    threadRun(pair[0]);
    threadRun(pair[1]);
    WaitUntilIdle(pair[0]);
    WaitUntilIdle(pair[1]);
}

static ObjectHandle workers[12];
static int workerCount;

void OnOpen(ObjectHandle app) {
    ObjectHandle bare, gate, second, thrower;
    (void)app;
    section = RuntimeNewObject(kSectionClass);
    semaphore = RuntimeNewObject(kSemaphoreClass);
    sharedObject = RuntimeNewObject(kWorkerClass);
    sharedString = VEXABuildString("shared", 6);

    RunPair(kSectionCounter, workers + workerCount), workerCount += 2;
    LogValue("critical section count", sectionCount);
    RunPair(kSemaphoreCounter, workers + workerCount), workerCount += 2;
    LogValue("semaphore count", semaphoreCount);
    RunPair(kStringReferences, workers + workerCount), workerCount += 2;
    LogValue("string references", sharedString->refCount);
    LogValue("string rounds contended", overlapped[0] + overlapped[1] >= kOverlapRounds);
    RunPair(kObjectReferences, workers + workerCount), workerCount += 2;
    LogValue("object references", sharedObject->refCount);
    LogValue("object rounds contended", overlapped[0] + overlapped[1] >= kOverlapRounds);

    /* ThreadID: 0 before Run, then the identifier the thread ran under. */
    gate = NewWorker(kGate);
    workers[workerCount++] = gate;
    LogValue("ThreadID before Run", threadID(gate, 0));
    threadRun(gate);
    threadRun(gate); /* still running: starts nothing */
    WaitFor(&starts, 1);
    Sleep(100);
    LogValue("starts after Run twice", starts);
    __atomic_store_n(&gateOpen, 1, __ATOMIC_RELEASE);
    WaitUntilIdle(gate);
    LogValue("ThreadID is the thread's", threadID(gate, 0) != 0 && (unsigned)threadID(gate, 0) == ranOn[kGate]);
    threadRun(gate); /* ended: starts again */
    WaitUntilIdle(gate);
    LogValue("starts after the thread ended", starts);

    /* A second Signal waits until the holder releases. */
    second = NewWorker(kSecondSignal);
    workers[workerCount++] = second;
    semaphore_signal(semaphore);
    threadRun(second);
    Sleep(200);
    LogValue("second Signal passed while held", secondSignalPassed);
    semaphore_release(semaphore);
    WaitUntilIdle(second);
    LogValue("second Signal passed after Release", secondSignalPassed);

    /* An exception escaping Run ends that thread only, twice over. */
    thrower = RuntimeNewObject(kThrowerClass);
    workers[workerCount++] = thrower;
    threadRun(thrower);
    WaitUntilIdle(thrower);
    threadRun(thrower);
    WaitUntilIdle(thrower);
    LogValue("unhandled exceptions in threads", unhandled);
    LogValue("taken on the thrower's thread",
             unhandledThread == (unsigned)threadID(thrower, 0) && unhandledThread != GetCurrentThreadId());

    /* No Run handler: starts and ends at once. */
    bare = RuntimeNewObject(kThreadClass);
    threadRun(bare);
    WaitUntilIdle(bare);
    LogValue("bare thread running", Running(bare));

    {
        int i, unfinished = 0;
        for (i = 0; i < endedCount; ++i) {
            if (WaitForSingleObject(ended[i], kWaitLimitMs) != 0) ++unfinished;
            CloseHandle(ended[i]);
        }
        LogValue("threads not ended", unfinished);
    }
}

void AppMain(void) {
    int i, extra = 0;
    OpenResults();
    RuntimeInit(&kApp);
    /* The loop's first iteration releases the references finished threads
       handed over; with no window it then ends. */
    RuntimeRun();
    for (i = 0; i < workerCount; ++i) extra += workers[i]->refCount - 1;
    LogValue("thread references left after the loop", extra);
    Log("run returned\r\n");
    CloseHandle(out);
}
