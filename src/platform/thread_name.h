#pragma once

#include <string>
#include <string_view>

#include <pthread.h>

namespace perchlight {

// The name a thread shows in top, ps and gdb. The kernel keeps 15
// characters, and every label starts with the same "app.perchlight.", so
// one rule keeps them apart: that prefix becomes "pl-" and the rest is kept
// from its start ("app.perchlight.media-decoder" shows as "pl-media-decode").
// Another label is cut to its first 15 characters. Any thread.
std::string shownThreadName(std::string_view label);

// Names `thread` by the rule above.
void nameThread(pthread_t thread, std::string_view label);

// Linux gives a new thread the name of the thread that started it, so the
// threads a library starts from one of ours (GLib's and libecal's helpers)
// would show as ours. Names every other thread of the process that shows the
// calling thread's name by `label` instead. Reads /proc; looks at a bounded
// number of threads; any thread.
void nameThreadsStartedHere(std::string_view label);

// How many threads the process has (/proc/self/stat, one small read); 0 when
// it cannot tell. A caller looks for new threads only when this changed.
int processThreadCount();

}  // namespace perchlight
