#pragma once
// Repeating timers on the program's thread, for work that runs beside the
// message loop (a background job's progress). A tick does not run while a
// long loop polls for keys (take_pending_key), where no handler may run; the
// next tick after the loop does.

#include <functional>

namespace quillon::tk {

using TimerId = int;

// Calls `tick` every `intervalMs` milliseconds until stopped. Returns 0 when
// no application exists.
TimerId start_timer(int intervalMs, std::function<void()> tick);
// Stops the timer; a tick may stop its own timer.
void stop_timer(TimerId id);

}  // namespace quillon::tk
