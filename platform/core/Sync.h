#pragma once
// Kernel objects for the engine: events, threads, waits, critical sections and
// per-thread COM initialisation. Handles are reference counted; a thread
// handle becomes signalled when its procedure returns.
#include <cstdint>
#include <mutex>

namespace platform {

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

constexpr uint32_t INFINITE = 0xFFFFFFFFu;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_ABANDONED = 0x80;
constexpr uint32_t WAIT_TIMEOUT = 0x102;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;

// Creates an unnamed event; null only when out of memory.
HANDLE CreateEventA(bool manualReset, bool initialState);
// Signals the event: an auto-reset event releases exactly one waiter (or stays set until one comes).
bool SetEvent(HANDLE event);
// Clears the event's signalled state.
bool ResetEvent(HANDLE event);
// Waits on an event or thread in real time; WAIT_FAILED for a null or invalid handle.
uint32_t WaitForSingleObject(HANDLE handle, uint32_t ms);
// Drops one reference; the object goes when the last one (the running thread's own included) goes.
bool CloseHandle(HANDLE handle);

using ThreadProc = unsigned (*)(void* arg);
// Starts proc(arg) on a new thread at once and stores its id; null on failure.
HANDLE _beginthreadex(ThreadProc proc, void* arg, uint32_t* threadId);
// A small process-unique id of the calling thread; never 0 or 0xFFFFFFFF.
uint32_t GetCurrentThreadId();

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
// A handle that stands for the calling thread wherever a thread handle is taken.
HANDLE GetCurrentThread();
// Sets a thread's priority (THREAD_PRIORITY_*); false for a bad handle or level. The host's
// scheduler follows where it allows: a thread is lowered only when it may come back up to normal.
bool SetThreadPriority(HANDLE thread, int priority);
// The priority last set for the thread (NORMAL when never set).
int GetThreadPriority(HANDLE thread);

// A recursive mutex; may be entered again by its owner.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
inline void InitializeCriticalSection(CRITICAL_SECTION*) {}
inline void DeleteCriticalSection(CRITICAL_SECTION*) {}
inline void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }
inline void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }

// Named single-instance locks: a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR when it is the user's own, else a folder of the user's own
// made 0700: "pellmark" in the user's cache, or without one "pellmark-UID" in
// the temp folder), never opened through a link nor when it has other names,
// held while a process owns it (the hold ends with the process) and removed
// when the owner gives it up. Names of any length give distinct files.
constexpr uint32_t MUTEX_ALL_ACCESS = 0x1F0001;
// Creates (and, with initialOwner, takes) the named lock; null when the lock file cannot be made
// (MutexFailure in platform/core/MutexOwner.h says why).
// When another owner holds it the handle is still returned and the lock is not taken.
HANDLE CreateMutexA(void* security, bool initialOwner, const char* name);
// A handle when another owner holds the named lock now; null otherwise.
HANDLE OpenMutexA(uint32_t access, bool inherit, const char* name);
// True when this handle holds its lock: a CreateMutexA with initialOwner that no other owner beat.
bool HoldsMutex(HANDLE mutex);
// Gives the named lock up; false when this handle does not hold it.
bool ReleaseMutex(HANDLE mutex);
// Folder of the lock files (null: the default); for tests.
void SetMutexFolder(const char* folder);

constexpr int32_t S_OK = 0;
constexpr int32_t S_FALSE = 1;
// Counted per thread: S_OK the first time on a thread, S_FALSE when already initialised.
int32_t CoInitialize(void* reserved);
// Undoes one CoInitialize of the calling thread.
void CoUninitialize();
// How many CoInitialize calls of the calling thread are not yet undone (for tests).
int ComInitDepth();

}  // namespace platform
