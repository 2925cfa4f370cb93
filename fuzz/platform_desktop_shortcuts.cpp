// The desktop's own shortcut settings: any bytes as a kglobalshortcutsrc and
// as a GNOME accelerator give bindings or nothing, never a crash or a hang;
// every binding read names a key.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QString>

#include "platform/desktop_shortcut_bindings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const perchlight::DesktopKeyBinding& binding :
         perchlight::kdeGlobalShortcutBindings(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
        if (binding.keysym == 0) std::abort();
    }
    // Accelerators are short; the first line stands for one.
    const std::string accelerator(bytes.substr(0, bytes.find('\n')));
    if (const auto binding = perchlight::gnomeAcceleratorBinding(accelerator); binding && binding->keysym == 0) {
        std::abort();
    }
    return 0;
}
