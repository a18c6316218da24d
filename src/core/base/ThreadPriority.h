#pragma once

namespace pellumar {

// How much less the background work of the window (probing added files, converting) weighs
// with the scheduler than the window's own thread: a nice value of 10 gives a thread about a
// tenth of a core's share against one at 0, so the window keeps painting and taking input
// while both cores convert. Threads the calling thread starts later inherit it.
inline constexpr int kBackgroundNice = 10;

// Lowers the calling thread, and only it, to `kBackgroundNice` (never raises it: a thread
// already lower stays as it is). Returns false when the system refused.
bool LowerThisThreadPriority();

}  // namespace pellumar
