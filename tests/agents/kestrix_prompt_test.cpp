/*
 * Checks when a terminal screen counts as showing an empty prompt, and which reply texts are
 * accepted. Screens are put together from raw UTF-8 bytes and escape sequences, then judged by
 * isEmptyComposer together with a provider name that decides which marker and footer lines count.
 * Text it cannot account for, such as agent output below the marker, must make the answer false.
 * validateReply either returns the trimmed text or throws a KestrixError.
 */
#include <gtest/gtest.h>

#include "agents/kestrix_error.h"
#include "agents/kestrix_prompt.h"

using namespace perchlight;

namespace {

const std::string codex = "\xE2\x80\xBA";  // ›
const std::string claude = "\xE2\x9D\xAF";  // ❯
const std::string dot = "\xC2\xB7";  // ·
const std::string rule = "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80";

// An empty argument gives the short form ESC[m, which terminals treat as ESC[0m, a full reset.
std::string sgr(const std::string& parameters) { return "\x1B[" + parameters + "m"; }

}  // namespace

TEST(KestrixPromptComposer, CodexScreens) {
    // The same words serve as a hint when dim and as typed text at normal brightness, so the cases
    // using them turn on the styling alone.
    const std::string placeholder = " Ask Codex to do anything";
    const struct {
        const char* name;
        // Dimming has to be read as a terminal reads it. In "38;5;2" the 2 is a palette index, in
        // "38;2;2;0;0" it belongs to a true colour, and in the colon form it is part of one field,
        // so none of these dims. In "38;5;245;2" the colour ends at 245 and the last 2 does dim.
        // One undimmed stretch is enough to count as typed text.
        std::string screen;
        // Below the marker, blank lines, a shortcut hint, a rule or a status line may follow. The
        // status percentage must lie within 0 to 100: "0% left" and "100% LEFT" pass, "101% left"
        // does not. With several markers on screen, the lowest one decides.
        bool empty;
    } cases[] = {
        {"bare marker with hint", "Done.\n" + codex + "\n\n  ? for shortcuts", true},
        {"typed text", "Done.\n" + codex + " fix it\n\n? for shortcuts", false},
        {"dim placeholder", "Done.\n" + sgr("2") + codex + placeholder + sgr("0") + "\n", true},
        {"dim after marker", codex + sgr("2") + placeholder + sgr("22"), true},
        {"normal placeholder", "Done.\n" + codex + placeholder + "\n", false},
        {"dim cleared by 22", sgr("2") + codex + sgr("22") + placeholder, false},
        {"dim cleared by 0", sgr("2") + codex + sgr("0") + placeholder, false},
        {"dim cleared by empty reset", sgr("2") + codex + sgr("") + placeholder, false},
        {"256-colour argument 2", sgr("38;5;2") + codex + placeholder, false},
        {"true-colour argument 2", sgr("38;2;2;0;0") + codex + placeholder, false},
        {"colon form is one field", sgr("38:2:2:0:0") + codex + placeholder, false},
        {"dim among colours", sgr("38;5;245;2") + codex + placeholder, true},
        {"partly dim", sgr("2") + codex + " Ask Codex" + sgr("0") + " to do anything", false},
        {"status line", codex + "\n\ngpt-5-codex high " + dot + " ~/src " + dot + " Context 42% left", true},
        {"status line upper case", codex + "\nGPT-5 " + dot + " x " + dot + " CONTEXT 100% LEFT", true},
        {"status line zero", codex + "\no3 " + dot + " x " + dot + " Context 0% left", true},
        {"status line 101", codex + "\ngpt-5 " + dot + " x " + dot + " Context 101% left", false},
        {"status line 250", codex + "\ngpt-5 " + dot + " x " + dot + " Context 250% left", false},
        {"agent output below", codex + "\nThinking...", false},
        {"rule below", codex + "\n" + rule + "\n--- ---", true},
        {"no prompt", "just output\n? for shortcuts", false},
        {"older prompt higher up only counts the bottom one", codex + "\nmore output\n" + codex + " typed", false},
        {"bottom prompt wins over typed one above", codex + " old\nmore\n" + codex, true},
        {"command spanning a line feed", "\x1B]0;a\nb\x07\n" + codex, false},
        {"claude marker in codex pane", claude, false},
        {"trailing blank lines", codex + "\n\n\n", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KestrixPrompt::isEmptyComposer(c.screen, std::string("codex")), c.empty) << c.name;
}

TEST(KestrixPromptComposer, ClaudeScreensAndProviders) {
    // The marker sits between two rules with a hint line beneath, and the space after it must not
    // count as typed text.
    const std::string claudeEmpty =
        "Result\n" + rule + "\n" + claude + " \n" + rule + "\n  \xE2\x8F\xB5\xE2\x8F\xB5 bypass permissions on";
    EXPECT_TRUE(KestrixPrompt::isEmptyComposer(claudeEmpty, std::string("claude")));
    EXPECT_TRUE(
        KestrixPrompt::isEmptyComposer(claude + "\n  accept edits on (shift+tab to cycle)", std::string("claude")));
    EXPECT_FALSE(KestrixPrompt::isEmptyComposer(claude + " hi\n" + rule, std::string("claude")));
    // Suggested text without dimming cannot be told from typed text, so the prompt is taken as
    // filled.
    EXPECT_FALSE(KestrixPrompt::isEmptyComposer(claude + " Try \"refactor\"", std::string("claude")));
    // A Codex status line is no footer for Claude.
    EXPECT_FALSE(KestrixPrompt::isEmptyComposer(claude + "\ngpt-5 " + dot + " x " + dot + " Context 5% left",
                                                std::string("claude")));

    // The provider must match exactly: an absent one, a capitalised "Claude" and an unsupported
    // "aider" all give false, even on a screen with an empty prompt.
    EXPECT_FALSE(KestrixPrompt::isEmptyComposer(claudeEmpty, std::nullopt));
    EXPECT_FALSE(KestrixPrompt::isEmptyComposer(claudeEmpty, std::string("Claude")));
    EXPECT_FALSE(KestrixPrompt::isEmptyComposer(codex, std::string("aider")));
}

TEST(KestrixPromptReply, ValidatesAndTrims) {
    // White space is trimmed at both ends, while the line feed and tab inside the text stay.
    EXPECT_EQ(KestrixPrompt::validateReply("  \n yes, go ahead\n\tthen test \n"), "yes, go ahead\n\tthen test");
    EXPECT_EQ(KestrixPrompt::validateReply(std::string(8000, 'a')), std::string(8000, 'a'));

    // 8,000 user-perceived characters of several bytes each are still accepted.
    std::string accented;
    // Each round adds one visible character made of two code points and three bytes, 24,000 bytes
    // in the end. A limit counted in bytes or code points would refuse it, and the text must come
    // back without being recomposed.
    for (int i = 0; i < 8000; ++i) accented += "e\xCC\x81";
    EXPECT_EQ(KestrixPrompt::validateReply(accented), accented);

    // A carriage return is refused inside the text although line feed and tab are allowed. The
    // zero-width joiner is refused even where it links two emoji, and 8,001 characters is one past
    // the limit.
    const struct {
        const char* name;
        std::string text;
    } refused[] = {
        {"empty", ""},
        {"white space only", " \n\t "},
        {"too long", std::string(8001, 'a')},
        {"carriage return inside", "a\rb"},
        {"escape", "a\x1B[31mb"},
        {"zero-width joiner", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"},
        {"delete", "a\x7F"},
    };
    for (const auto& c : refused) {
        try {
            KestrixPrompt::validateReply(c.text);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const KestrixError& error) {
            EXPECT_EQ(error.code(), KestrixError::invalidReply) << c.name;
        }
    }
}
