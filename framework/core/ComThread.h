#pragma once
// Per-thread COM initialisation, counted, so nested users on one thread
// initialise and uninitialise once.
namespace pmk {

// 0 ok, 1 the initialisation failed (also when the thread was already initialised elsewhere).
int AcquireComForThread();
// 0 ok, 1 the calling thread holds no count.
int ReleaseComForThread();

}  // namespace pmk
