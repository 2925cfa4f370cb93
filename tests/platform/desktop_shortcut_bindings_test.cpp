/*
 * Checks how shortcuts bound by the desktop become pairs of modifiers and keysym, and how those
 * pairs answer whether one key combination is taken. The GNOME and KDE text forms are parsed
 * first, against literal expectations. The answer is then tested through fake sources, so that
 * part needs no running desktop. The last test reads the real GNOME schemas and skips itself where
 * they are not installed.
 */
#include <cstdlib>
#include <memory>

#include <QFile>
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/desktop_shortcut_bindings.h"
#include "temporary_folder.h"

using namespace perchlight;

namespace {

DesktopKeyBinding bound(Qt::KeyboardModifiers modifiers, unsigned long keysym) { return {modifiers, keysym}; }

const QKeyCombination controlAltTab(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Tab);

// Gives a fixed reading: nullopt for a source that could not be read, an empty vector for one that
// was read and binds nothing. The availability test rests on that difference.
struct FakeShortcutSource final : DesktopShortcutSource {
    std::optional<std::vector<DesktopKeyBinding>> bindings;
    explicit FakeShortcutSource(std::optional<std::vector<DesktopKeyBinding>> b) : bindings(std::move(b)) {}
    std::optional<std::vector<DesktopKeyBinding>> read() override { return bindings; }
};

}  // namespace

TEST(DesktopShortcutBindingsTest, ReadsGnomeAccelerators) {
    struct Case {
        const char* accelerator;
        std::optional<DesktopKeyBinding> binding;
    };
    // Letters end up as lower-case keysyms even with Shift, so "<Primary><Shift>Q" gives XK_q with
    // Shift kept as a modifier. An unknown modifier refuses the whole accelerator: "<Hyper>x" must
    // not turn into a plain x.
    const Case cases[] = {
        {"<Control><Alt>Tab", bound(Qt::ControlModifier | Qt::AltModifier, XK_Tab)},
        {"<Primary><Shift>Q", bound(Qt::ControlModifier | Qt::ShiftModifier, XK_q)},
        {"<Super>a", bound(Qt::MetaModifier, XK_a)},
        {"<Mod4><Alt>Page_Up", bound(Qt::MetaModifier | Qt::AltModifier, XK_Page_Up)},
        {"Print", bound({}, XK_Print)},
        {"", std::nullopt},
        {"disabled", std::nullopt},
        {"<Hyper>x", std::nullopt},
        {"<Control", std::nullopt},
        {"<Super>NoSuchKeyName", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accelerator);
        EXPECT_EQ(gnomeAcceleratorBinding(c.accelerator), c.binding);
    }
    EXPECT_EQ(desktopKeyBindingFor(controlAltTab), bound(Qt::ControlModifier | Qt::AltModifier, XK_Tab));
    // Both routes have to meet at the same pair, or a GNOME binding would never match the
    // combination asked about. The order of the modifiers plays no part.
    EXPECT_EQ(desktopKeyBindingFor(QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_A)),
              gnomeAcceleratorBinding("<Shift><Super>a"));
}

TEST(DesktopShortcutBindingsTest, ReadsKdesActiveShortcutsOnly) {
    // The \t is a real tab between two active shortcuts of one action. The \\, leaves a backslash
    // and a comma in the text, an escaped comma that does not end the field.
    const QString text = QStringLiteral(
        "[kwin]\n"
        "_k_friendly_name=KWin\n"
        "Walk Through Windows=Alt+Tab\tMeta+Tab,Alt+Tab,Walk Through Windows\n"
        "Expose=none,Ctrl+F9,Toggle Present Windows (Current desktop)\n"
        "Kill Window=Meta+Ctrl+Esc,Meta+Ctrl+Esc,Kill Window\n"
        "Comma=Meta+\\,,none,Comma\n"
        "Chord=Ctrl+K\\, Ctrl+C,none,A chord\n"
        "broken line without a value\n"
        "[plasmashell]\n"
        "activate application launcher=Alt+F1,Alt+F1,Launcher\n");
    // Listed in file order, because vectors compare element by element. Expose adds nothing, since
    // its Ctrl+F9 is only the default, and the two-stroke chord is left out.
    const std::vector<DesktopKeyBinding> expected{
        bound(Qt::AltModifier, XK_Tab),
        bound(Qt::MetaModifier, XK_Tab),
        bound(Qt::MetaModifier | Qt::ControlModifier, XK_Escape),
        bound(Qt::MetaModifier, XK_comma),
        bound(Qt::AltModifier, XK_F1),
    };
    EXPECT_EQ(kdeGlobalShortcutBindings(text), expected);

    TemporaryFolder folder;
    const QString path = QString::fromStdString(folder.path() + "/kglobalshortcutsrc");
    EXPECT_FALSE(KdeGlobalShortcutsFile(path).read().has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    // Closing flushes the buffered text, so the second reader finds it on disk.
    file.close();
    EXPECT_EQ(KdeGlobalShortcutsFile(path).read(), expected);
}

// Taken where a readable source binds it, free where one could be read,
// unknown (the page keeps its hint) where none could.
TEST(DesktopShortcutBindingsTest, AnswersFromWhatCouldBeRead) {
    const auto keys = [](std::vector<std::optional<std::vector<DesktopKeyBinding>>> readings) {
        std::vector<std::unique_ptr<DesktopShortcutSource>> sources;
        for (auto& reading : readings) sources.push_back(std::make_unique<FakeShortcutSource>(std::move(reading)));
        return DesktopShortcutSettingsKeys(std::move(sources));
    };
    const std::vector<DesktopKeyBinding> gnome{bound(Qt::ControlModifier | Qt::AltModifier, XK_Tab)};
    EXPECT_EQ(keys({gnome}).availability(controlAltTab), DesktopKeyAvailability::takenByDesktop);
    EXPECT_EQ(keys({std::nullopt, gnome}).availability(controlAltTab), DesktopKeyAvailability::takenByDesktop);
    EXPECT_EQ(keys({gnome}).availability(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Q)),
              DesktopKeyAvailability::free);
    // The vector type is spelled out to get a reading that holds an empty list; bare braces would
    // make a nullopt reading and the answer unknown.
    EXPECT_EQ(keys({std::vector<DesktopKeyBinding>{}}).availability(controlAltTab), DesktopKeyAvailability::free);
    EXPECT_EQ(keys({std::nullopt}).availability(controlAltTab), DesktopKeyAvailability::unknown);
    EXPECT_EQ(keys({}).availability(controlAltTab), DesktopKeyAvailability::unknown);
}

// GNOME's own schema, read through GSettings with its defaults (the memory
// backend keeps the user's settings out): Ctrl+Alt+Tab is "switch-panels".
TEST(DesktopShortcutBindingsTest, ReadsGnomesKeybindingSchemas) {
    if (!QFile::exists("/usr/share/glib-2.0/schemas/org.gnome.desktop.wm.keybindings.gschema.xml")) {
        GTEST_SKIP() << "GNOME's keybinding schemas are not installed";
    }
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // Created after the variable is set, because GLib picks its default settings backend on first
    // use.
    GnomeKeybindingSettings settings;
    const auto bindings = settings.read();
    ::unsetenv("GSETTINGS_BACKEND");
    ASSERT_TRUE(bindings.has_value());
    EXPECT_NE(std::find(bindings->begin(), bindings->end(), bound(Qt::ControlModifier | Qt::AltModifier, XK_Tab)),
              bindings->end());
}
