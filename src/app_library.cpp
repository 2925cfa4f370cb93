#include "application_entry.h"

// The one symbol the entry looks up after loading this library.
extern "C" __attribute__((visibility("default"))) int perchlight_run_app(int argc, char** argv) {
    return perchlight::runPerchlight(argc, argv);
}
