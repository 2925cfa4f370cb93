// GLib names a struct member `signals`, a word Qt claims: GLib's headers come
// first, and this file is compiled without Qt's keywords (CMakeLists.txt).
#include <glib.h>
#include <gio/gio.h>

#include <dlfcn.h>

#include <string>

#include "platform/desktop_shortcut_bindings.h"
#include "platform/platform_log.h"

// Last: Xlib defines names (Status, Bool) that Qt's headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace perchlight {

namespace {

// The schemas whose keys are keybindings, all of type "as" or "s".
constexpr const char* gnomeKeybindingSchemas[] = {
    "org.gnome.desktop.wm.keybindings",
    "org.gnome.shell.keybindings",
    "org.gnome.mutter.keybindings",
    "org.gnome.mutter.wayland.keybindings",
    "org.gnome.settings-daemon.plugins.media-keys",
};
constexpr const char* gnomeMediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* gnomeCustomKeybindingSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";

// GIO's calls this file makes. GIO (and GObject, libmount, libblkid, libselinux,
// libffi with it) is loaded only when a GNOME session's settings are read, so the
// start, which does not read them, does not load those libraries. GLib's own calls
// come through the same handle: GIO needs GLib, so dlsym finds them there.
struct GioCalls {
    decltype(&g_settings_schema_source_get_default) schemaSourceGetDefault;
    decltype(&g_settings_schema_source_lookup) schemaSourceLookup;
    decltype(&g_settings_schema_list_keys) schemaListKeys;
    decltype(&g_settings_schema_has_key) schemaHasKey;
    decltype(&g_settings_schema_unref) schemaUnref;
    decltype(&g_settings_new_full) settingsNewFull;
    decltype(&g_settings_get_value) settingsGetValue;
    decltype(&g_settings_get_strv) settingsGetStrv;
    decltype(&g_object_unref) objectUnref;
    decltype(&g_variant_is_of_type) variantIsOfType;
    decltype(&g_variant_get_strv) variantGetStrv;
    decltype(&g_variant_get_string) variantGetString;
    decltype(&g_variant_unref) variantUnref;
    decltype(&g_strfreev) strfreev;
    decltype(&g_free) free;
};

// Resolves `name` into `call`; false, with dlerror()'s text in `error`, when it is missing.
template <typename Call>
bool resolve(void* handle, const char* name, Call& call, std::string& error) {
    ::dlerror();
    void* address = ::dlsym(handle, name);
    if (const char* failure = ::dlerror()) {
        error = failure;
        return false;
    }
    if (!address) {
        error = std::string(name) + " is null";
        return false;
    }
    call = reinterpret_cast<Call>(address);
    return true;
}

std::optional<GioCalls> loadGio() {
    std::string error;
    // Kept open for the process: GIO's types stay registered once loaded.
    void* handle = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* failure = ::dlerror();
        error = failure ? failure : "libgio-2.0.so.0 could not be loaded";
    }
    GioCalls calls{};
    if (handle && resolve(handle, "g_settings_schema_source_get_default", calls.schemaSourceGetDefault, error) &&
        resolve(handle, "g_settings_schema_source_lookup", calls.schemaSourceLookup, error) &&
        resolve(handle, "g_settings_schema_list_keys", calls.schemaListKeys, error) &&
        resolve(handle, "g_settings_schema_has_key", calls.schemaHasKey, error) &&
        resolve(handle, "g_settings_schema_unref", calls.schemaUnref, error) &&
        resolve(handle, "g_settings_new_full", calls.settingsNewFull, error) &&
        resolve(handle, "g_settings_get_value", calls.settingsGetValue, error) &&
        resolve(handle, "g_settings_get_strv", calls.settingsGetStrv, error) &&
        resolve(handle, "g_object_unref", calls.objectUnref, error) &&
        resolve(handle, "g_variant_is_of_type", calls.variantIsOfType, error) &&
        resolve(handle, "g_variant_get_strv", calls.variantGetStrv, error) &&
        resolve(handle, "g_variant_get_string", calls.variantGetString, error) &&
        resolve(handle, "g_variant_unref", calls.variantUnref, error) &&
        resolve(handle, "g_strfreev", calls.strfreev, error) && resolve(handle, "g_free", calls.free, error)) {
        return calls;
    }
    qCWarning(platformLog()) << "GNOME's keybindings cannot be read, GIO did not load:" << error.c_str();
    return std::nullopt;
}

// GIO's calls, loaded at the first use and kept for the process; none (logged
// once) when GIO cannot be loaded or lacks one of them.
const GioCalls* gio() {
    static const std::optional<GioCalls> calls = loadGio();
    return calls ? &*calls : nullptr;
}

void addGnomeAccelerator(std::vector<DesktopKeyBinding>& bindings, const char* accelerator) {
    if (const auto binding = gnomeAcceleratorBinding(accelerator ? accelerator : "")) bindings.push_back(*binding);
}

// Every binding under the keys of one settings object.
void readGnomeKeybindings(const GioCalls& calls, GSettings* settings, GSettingsSchema* schema,
                          std::vector<DesktopKeyBinding>& bindings) {
    gchar** keys = calls.schemaListKeys(schema);
    for (gchar** key = keys; key && *key; ++key) {
        GVariant* value = calls.settingsGetValue(settings, *key);
        if (calls.variantIsOfType(value, G_VARIANT_TYPE_STRING_ARRAY)) {
            gsize count = 0;
            const gchar** accelerators = calls.variantGetStrv(value, &count);
            for (gsize i = 0; i < count; ++i) addGnomeAccelerator(bindings, accelerators[i]);
            calls.free(accelerators);
        } else if (calls.variantIsOfType(value, G_VARIANT_TYPE_STRING) && std::string(*key) == "binding") {
            addGnomeAccelerator(bindings, calls.variantGetString(value, nullptr));
        }
        calls.variantUnref(value);
    }
    calls.strfreev(keys);
}

}  // namespace

std::optional<DesktopKeyBinding> gnomeAcceleratorBinding(std::string_view accelerator) {
    Qt::KeyboardModifiers modifiers;
    while (!accelerator.empty() && accelerator.front() == '<') {
        const auto close = accelerator.find('>');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view name = accelerator.substr(1, close - 1);
        if (name == "Control" || name == "Ctrl" || name == "Primary") {
            modifiers |= Qt::ControlModifier;
        } else if (name == "Alt" || name == "Mod1") {
            modifiers |= Qt::AltModifier;
        } else if (name == "Shift") {
            modifiers |= Qt::ShiftModifier;
        } else if (name == "Super" || name == "Mod4" || name == "Meta") {
            modifiers |= Qt::MetaModifier;
        } else {
            return std::nullopt;  // Hyper and the like: no key of ours
        }
        accelerator.remove_prefix(close + 1);
    }
    if (accelerator.empty() || accelerator == "disabled") return std::nullopt;
    const KeySym keysym = XStringToKeysym(std::string(accelerator).c_str());
    if (keysym == NoSymbol) return std::nullopt;
    KeySym lower = keysym;
    KeySym upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    return DesktopKeyBinding{modifiers, static_cast<unsigned long>(lower)};
}

std::optional<std::vector<DesktopKeyBinding>> GnomeKeybindingSettings::read() {
    const GioCalls* gioCalls = gio();
    if (!gioCalls) return std::nullopt;
    const GioCalls& calls = *gioCalls;
    GSettingsSchemaSource* source = calls.schemaSourceGetDefault();
    if (!source) return std::nullopt;
    std::vector<DesktopKeyBinding> bindings;
    bool anySchema = false;
    for (const char* id : gnomeKeybindingSchemas) {
        // Looked up first: g_settings_new aborts on a schema that is missing.
        GSettingsSchema* schema = calls.schemaSourceLookup(source, id, TRUE);
        if (!schema) continue;
        anySchema = true;
        GSettings* settings = calls.settingsNewFull(schema, nullptr, nullptr);
        readGnomeKeybindings(calls, settings, schema, bindings);
        if (std::string(id) == gnomeMediaKeysSchema && calls.schemaHasKey(schema, "custom-keybindings")) {
            GSettingsSchema* custom = calls.schemaSourceLookup(source, gnomeCustomKeybindingSchema, TRUE);
            gchar** paths = calls.settingsGetStrv(settings, "custom-keybindings");
            for (gchar** path = paths; custom && path && *path; ++path) {
                // A relocatable schema needs a path of the form /a/b/.
                const std::string text(*path);
                if (text.empty() || text.front() != '/' || text.back() != '/' || text.find("//") != std::string::npos) {
                    continue;
                }
                GSettings* binding = calls.settingsNewFull(custom, nullptr, *path);
                readGnomeKeybindings(calls, binding, custom, bindings);
                calls.objectUnref(binding);
            }
            calls.strfreev(paths);
            if (custom) calls.schemaUnref(custom);
        }
        calls.objectUnref(settings);
        calls.schemaUnref(schema);
    }
    if (!anySchema) {
        qCDebug(platformLog()) << "no GNOME keybinding schema is installed";
        return std::nullopt;
    }
    return bindings;
}

}  // namespace perchlight
