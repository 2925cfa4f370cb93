#include "desktopcalendars/desktop_store_backend.h"

// The one symbol the app looks up after loading this module; the app owns
// what it returns.
extern "C" __attribute__((visibility("default"))) perchlight::DesktopStoreBackend* perchlight_desktop_store_backend() {
    return new perchlight::DesktopConnectionBackend();
}
