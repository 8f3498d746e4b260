// The entry of every test program under Wine. It runs the tests as the stock
// entry does, then lets every thread that is still starting finish its start
// before the process ends. Wine turns the end of a process whose thread is
// still in its first server call into a fault of the whole process (seen as a
// segmentation fault after all tests passed), and the test framework starts a
// watcher thread of its own, mid-run, for its per-thread state; a short test
// program can end before that thread has started.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Threads that have finished starting (their attach notification ran) and
// have not begun to end.
std::atomic<long> g_runningThreads{0};

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) g_runningThreads.fetch_add(1);
  if (reason == DLL_THREAD_DETACH) g_runningThreads.fetch_sub(1);
}

long OtherThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  long count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId(), me = GetCurrentThreadId();
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == self && entry.th32ThreadID != me) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// Bounded: a thread created suspended and never resumed never starts.
void WaitForStartingThreads() {
  for (int i = 0; i < 200 && OtherThreadsOfThisProcess() > g_runningThreads.load(); ++i) Sleep(5);
}

}  // namespace

// A TLS callback sees each thread's attach in that thread, after its start.
extern "C" __attribute__((section(".CRT$XLC"), used))
const PIMAGE_TLS_CALLBACK vx_test_thread_events = OnThreadEvent;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  WaitForStartingThreads();
  return result;
}
