// GLib names a struct member `signals`, a word Qt claims: GLib's headers come
// first, and this file is compiled without Qt's keywords (CMakeLists.txt).
#include <glib.h>
#include <gio/gio.h>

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

void addGnomeAccelerator(std::vector<DesktopKeyBinding>& bindings, const char* accelerator) {
    if (const auto binding = gnomeAcceleratorBinding(accelerator ? accelerator : "")) bindings.push_back(*binding);
}

// Every binding under the keys of one settings object.
void readGnomeKeybindings(GSettings* settings, GSettingsSchema* schema, std::vector<DesktopKeyBinding>& bindings) {
    gchar** keys = g_settings_schema_list_keys(schema);
    for (gchar** key = keys; key && *key; ++key) {
        GVariant* value = g_settings_get_value(settings, *key);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
            gsize count = 0;
            const gchar** accelerators = g_variant_get_strv(value, &count);
            for (gsize i = 0; i < count; ++i) addGnomeAccelerator(bindings, accelerators[i]);
            g_free(accelerators);
        } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) && std::string(*key) == "binding") {
            addGnomeAccelerator(bindings, g_variant_get_string(value, nullptr));
        }
        g_variant_unref(value);
    }
    g_strfreev(keys);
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
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    std::vector<DesktopKeyBinding> bindings;
    bool anySchema = false;
    for (const char* id : gnomeKeybindingSchemas) {
        // Looked up first: g_settings_new aborts on a schema that is missing.
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
        if (!schema) continue;
        anySchema = true;
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        readGnomeKeybindings(settings, schema, bindings);
        if (std::string(id) == gnomeMediaKeysSchema && g_settings_schema_has_key(schema, "custom-keybindings")) {
            GSettingsSchema* custom = g_settings_schema_source_lookup(source, gnomeCustomKeybindingSchema, TRUE);
            gchar** paths = g_settings_get_strv(settings, "custom-keybindings");
            for (gchar** path = paths; custom && path && *path; ++path) {
                // A relocatable schema needs a path of the form /a/b/.
                const std::string text(*path);
                if (text.empty() || text.front() != '/' || text.back() != '/' || text.find("//") != std::string::npos) {
                    continue;
                }
                GSettings* binding = g_settings_new_full(custom, nullptr, *path);
                readGnomeKeybindings(binding, custom, bindings);
                g_object_unref(binding);
            }
            g_strfreev(paths);
            if (custom) g_settings_schema_unref(custom);
        }
        g_object_unref(settings);
        g_settings_schema_unref(schema);
    }
    if (!anySchema) {
        qCDebug(platformLog()) << "no GNOME keybinding schema is installed";
        return std::nullopt;
    }
    return bindings;
}

}  // namespace perchlight
