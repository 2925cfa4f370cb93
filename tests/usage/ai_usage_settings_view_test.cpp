/*
 * Drives the settings page, its account rows and the sheet for adding an account through their own
 * widgets, over a real service with a fake reader. PageRig replaces what the page asks of its
 * surroundings, such as the clipboard, the folder chooser and environment variables. Tests act on
 * a widget, check the state while work is queued, then settle and check again. Widgets that delete
 * themselves need an extra pass for deferred deletes before a test can see them gone. The last
 * test also holds the page at a fixed width to check its layout.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTest>

#include "ai_usage_service_support.h"
#include "settings/settings_kit.h"
#include "usage/add_ai_usage_account_sheet.h"
#include "usage/ai_usage_account_row.h"
#include "usage/ai_usage_settings_view.h"

using namespace perchlight;
using usage_test::ServiceRig;

namespace {

// Must outlive the view, since the actions it hands out point back to it; the tests declare it
// first for that reason.
struct PageRig {
    ServiceRig rig;
    // A count and not a flag, so a test can tell one request to enable the card from several.
    int cardEnabled = 0;
    std::vector<QString> clipboard;
    bool clipboardRefuses = false;
    std::map<std::string, std::string> environment;
    std::optional<QString> chosenFolder;

    AIUsagePageActions actions() {
        AIUsagePageActions actions;
        actions.enableCard = [this] { ++cardEnabled; };
        actions.isCardEnabled = [this] { return cardEnabled > 0; };
        // A refusal returns false and records nothing, so the clipboard list holds just the texts
        // that were accepted.
        actions.copyText = [this](const QString& text) {
            if (clipboardRefuses) return false;
            clipboard.push_back(text);
            return true;
        };
        actions.chooseFolder = [this](QWidget*) { return chosenFolder; };
        actions.environmentValue = [this](const std::string& name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            if (found == environment.end()) return std::nullopt;
            return found->second;
        };
        // The same home folder that ServiceRig::account uses, so default folders and "~" resolve
        // to the paths the tests expect.
        actions.home = "/home/u";
        return actions;
    }
};

// Holds the page at a width and, like the settings window's scroll area,
// gives it the height it asks for whenever its layout asks to be redone.
class PageFitter final : public QObject {
public:
    // Fits once straight away, since the page may have asked for its layout before the filter was
    // installed.
    PageFitter(QWidget& page, int width) : page_(page), width_(width) {
        page_.installEventFilter(this);
        fit();
    }
    // Lets the page's posted layout work and removals run.
    void settle() {
        // One pass is not enough: a layout request queues a fit, the resize can cause another
        // request, and removed widgets go in between. Deferred deletes are asked for by type
        // because a plain pass outside an event loop leaves them waiting.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

protected:
    // The fit is queued so that the resize happens after the page has handled the request, not in
    // the middle of it. Returning false lets the page receive the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &page_ && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(
                this, [this] { fit(); }, Qt::QueuedConnection);
        return false;
    }

private:
    // A widget without a height for its width answers -1, and then the minimum hint wins: a hint
    // of 300 against -1 gives 300.
    void fit() { page_.resize(width_, std::max(page_.minimumSizeHint().height(), page_.heightForWidth(width_))); }

    QWidget& page_;
    int width_;
};

// Every shown line of the row sits apart from the others and is at least as
// tall as its text.
void expectRowLinesApart(AIUsageAccountRow& row, const char* when) {
    std::vector<std::pair<QLabel*, QRect>> lines;
    for (QLabel* label : row.findChildren<QLabel*>()) {
        // Asks whether the label would show if the row did, so the check does not depend on the
        // page itself being on screen. Empty labels draw no text and are left out.
        if (!label->isVisibleTo(&row) || label->text().isEmpty()) continue;
        // Labels may sit in nested widgets with their own coordinates, so each position is mapped
        // to the row before any are compared.
        const QRect rect(label->mapTo(&row, QPoint(0, 0)), label->size());
        // A wrapping label needs the height of its text at its present width, which may be several
        // lines; any other needs one line of its font.
        const int textHeight =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->fontMetrics().height();
        EXPECT_GE(rect.height(), textHeight) << when << ": " << label->text().toStdString();
        lines.emplace_back(label, rect);
    }
    // Each pair is compared once. Lines that merely touch pass: one at y 0 with height 20 covers 0
    // to 19, and the next may start at 20.
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            EXPECT_FALSE(lines[i].second.intersects(lines[j].second))
                << when << ": \"" << lines[i].first->text().toStdString() << "\" overlaps \""
                << lines[j].first->text().toStdString() << "\"";
}

}  // namespace

TEST(AIUsageSettingsViewTest, DetectionStatesAndInstallLinks) {
    PageRig page;
    AIUsageService& service = page.rig.make();
    AIUsageSettingsView view(service, page.actions());
    view.show();
    for (const AIProvider provider : allAIProviders) {
        EXPECT_EQ(view.statusLabel(provider)->text(), QStringLiteral("Checking for the CLI\u2026"));
        EXPECT_TRUE(view.installLink(provider)->isHidden());
    }
    EXPECT_EQ(page.rig.executor->pending(), 1u);  // showing the page detects once
    // Set after the detection was queued but before it runs, which works because the tool table is
    // read when the job runs. The other provider gets no entry and so takes the not-found path.
    page.rig.tools[AIProvider::claude] = UsageCLI{AIProvider::claude, "/bin/claude", "2.0.1 (Claude Code)"};
    page.rig.settle();
    EXPECT_EQ(view.statusLabel(AIProvider::claude)->text(), QStringLiteral("2.0.1 (Claude Code)"));
    EXPECT_TRUE(view.installLink(AIProvider::claude)->isHidden());
    EXPECT_EQ(view.statusLabel(AIProvider::codex)->text(),
              QStringLiteral("CLI not found. Install it, then check again."));
    EXPECT_FALSE(view.installLink(AIProvider::codex)->isHidden());

    view.hide();
    view.show();
    EXPECT_EQ(page.rig.executor->pending(), 0u);  // not again once detected
}

TEST(AIUsageSettingsViewTest, ConnectCurrentAccountFollowsTheConfigurationVariable) {
    struct Case {
        std::optional<std::string> codexHome;
        std::string folder;
        bool usesDefault;
    };
    // Without the variable the folder is the default one under the home folder and the account is
    // marked as using the default configuration. With it, the given path is taken and the mark is
    // off.
    const Case cases[] = {{std::nullopt, "/home/u/.codex", true}, {"/srv/codex-work", "/srv/codex-work", false}};
    for (const Case& c : cases) {
        PageRig page;
        if (c.codexHome) page.environment["CODEX_HOME"] = *c.codexHome;
        // Just the expected folder exists, so a page that picked another one could not connect.
        page.rig.folders.insert(c.folder);
        AIUsageService& service = page.rig.make();
        AIUsageSettingsView view(service, page.actions());
        view.connectCurrentAccount(AIProvider::codex);
        // Already counted before any queued work has run: the card is enabled when connecting
        // starts, not when it succeeds.
        EXPECT_EQ(page.cardEnabled, 1);
        // While connecting, both cards disable both buttons and show progress.
        for (const AIProvider provider : allAIProviders) {
            // The connection is for one provider, yet the controls of both are held until it ends.
            EXPECT_FALSE(view.connectButton(provider)->isEnabled());
            EXPECT_FALSE(view.addButton(provider)->isEnabled());
            EXPECT_FALSE(view.busyIndicator(provider)->isHidden());
        }
        page.rig.settle();
        ASSERT_EQ(service.accounts().size(), 1u);
        EXPECT_EQ(service.accounts()[0].directory, c.folder);
        EXPECT_EQ(service.accounts()[0].usesDefaultConfiguration, c.usesDefault);
        // Connecting the current account gives this label itself, as no name was typed.
        EXPECT_EQ(service.accounts()[0].label, "Personal");
        EXPECT_EQ(view.rows(AIProvider::codex).size(), 1u);
        EXPECT_TRUE(view.rows(AIProvider::claude).empty());  // listed only under its own provider
        EXPECT_TRUE(view.connectButton(AIProvider::claude)->isEnabled());
    }
}

TEST(AIUsageSettingsViewTest, ConnectionErrorLineComesAndGoes) {
    PageRig page;
    AIUsageService& service = page.rig.make();
    AIUsageSettingsView view(service, page.actions());
    view.show();
    // The label sits in a container that is hidden and shown as a whole, so the checks look at the
    // parent and not at the label.
    EXPECT_TRUE(view.connectionErrorLabel()->parentWidget()->isHidden());
    view.connectCurrentAccount(AIProvider::claude);  // the folder does not exist
    // The sentence is there without settling, so the missing folder is found before any work is
    // queued.
    EXPECT_EQ(view.connectionErrorLabel()->text(), QString::fromUtf8(signInFirstSentence));
    EXPECT_FALSE(view.connectionErrorLabel()->parentWidget()->isHidden());
    page.rig.folders.insert("/home/u/.claude");
    view.connectCurrentAccount(AIProvider::claude);
    // The old error goes as soon as the new attempt starts; that attempt's work has not run yet.
    EXPECT_TRUE(view.connectionErrorLabel()->parentWidget()->isHidden());
}

TEST(AIUsageSettingsViewTest, SheetFieldsKeysAndCopying) {
    PageRig page;
    AIUsageService& service = page.rig.make();
    AIUsageSettingsView view(service, page.actions());
    view.show();
    service.setConnectionError("old");
    AddAIUsageAccountSheet* sheet = view.addAccount(AIProvider::claude);
    ASSERT_TRUE(sheet);
    // Asking for the other provider returns the open sheet and does not replace it, so a caller
    // must not assume the sheet matches the provider it passed.
    EXPECT_EQ(view.addAccount(AIProvider::codex), sheet);  // one sheet at a time
    EXPECT_FALSE(service.connectionError());  // cleared on showing
    const QString suggested = sheet->folderField()->text();
    // The suggestion ends in six hexadecimal digits that the test cannot know, so it matches the
    // pattern and later reads the path from the field.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^/home/u/\\.perchlight-claude-[0-9a-f]{6}$")).match(suggested).hasMatch())
        << suggested.toStdString();
    EXPECT_EQ(sheet->labelField()->text(), QStringLiteral("Work"));

    // Incomplete fields disable copying and connecting.
    for (const auto& [label, folder, ok] : std::vector<std::tuple<QString, QString, bool>>{
             {"  ", suggested, false}, {"Work", "rel/path", false}, {"Work", "~", false}, {"Work", "~/x", true}}) {
        // A blank label, a relative path or a bare "~" is refused, while a path below "~" is
        // accepted. The last row leaves "Work" and "~/x" in the fields, and the copying steps
        // below depend on them.
        sheet->labelField()->setText(label);
        sheet->folderField()->setText(folder);
        EXPECT_EQ(sheet->copyButton()->isEnabled(), ok) << folder.toStdString();
        EXPECT_EQ(sheet->connectButton()->isEnabled(), ok);
    }

    // A clipboard that refuses the text leaves the button as it was.
    page.clipboardRefuses = true;
    sheet->copySignInCommand();
    EXPECT_FALSE(sheet->copied());
    EXPECT_EQ(sheet->copyButton()->text(), QStringLiteral("Copy sign-in command"));
    page.clipboardRefuses = false;
    sheet->copySignInCommand();
    EXPECT_TRUE(sheet->copied());
    EXPECT_EQ(sheet->copyButton()->text(), QStringLiteral("Copied sign-in command"));
    ASSERT_EQ(page.clipboard.size(), 1u);
    // The typed "~/x" is expanded with the home folder before it goes into the command.
    EXPECT_TRUE(page.clipboard[0].contains(QStringLiteral("/home/u/x"))) << page.clipboard[0].toStdString();
    page.chosenFolder = QStringLiteral("/home/u/.other");
    sheet->chooseFolder();
    // A new folder makes the copied command out of date, so the copied state is dropped.
    EXPECT_FALSE(sheet->copied());
    EXPECT_EQ(sheet->folderField()->text(), QStringLiteral("/home/u/.other"));

    // Return connects: the folder does not exist yet, so the sheet stays with the sentence.
    QTest::keyClick(sheet->labelField(), Qt::Key_Return);
    // The failed attempt has still enabled the card, once.
    EXPECT_EQ(page.cardEnabled, 1);
    EXPECT_EQ(service.connectionError(), signInFirstSentence);
    EXPECT_TRUE(sheet->isVisible());

    // Escape cancels and closes.
    QPointer<AddAIUsageAccountSheet> watched(sheet);
    QTest::keyClick(sheet->labelField(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The sheet may be deleted by now or merely hidden, and both count as closed; the pointer
    // turns null if it was deleted.
    EXPECT_TRUE(!watched || !watched->isVisible());
    EXPECT_FALSE(view.sheet() && view.sheet()->isVisible());
}

TEST(AIUsageSettingsViewTest, SheetClosesAfterASuccessfulConnection) {
    PageRig page;
    AIUsageService& service = page.rig.make();
    AIUsageSettingsView view(service, page.actions());
    view.show();
    QPointer<AddAIUsageAccountSheet> sheet = view.addAccount(AIProvider::codex);
    // The suggested folder has to exist before connecting, or the attempt would end with the
    // sign-in sentence and leave the sheet open.
    page.rig.folders.insert(sheet->folderField()->text().toStdString());
    sheet->connectAccount();
    EXPECT_FALSE(sheet->connectButton()->isEnabled());  // while connecting
    page.rig.settle();
    // Closed, and once closed it deletes itself: it is watched, never read after.
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    // The view must let go of the sheet as well, or its next use would reach a deleted widget.
    EXPECT_EQ(view.sheet(), nullptr);
    ASSERT_EQ(service.accounts().size(), 1u);
    // The sheet's suggested name was left as it was, so it becomes the account's label.
    EXPECT_EQ(service.accounts()[0].label, "Work");
}

// The view as the window: the open sheet is its child and goes with it,
// after the view's own part is gone.
TEST(AIUsageSettingsViewTest, AViewClosedWithItsSheetOpenTakesTheSheetAlong) {
    PageRig page;
    AIUsageService& service = page.rig.make();
    // Declared outside the block so that it can be asked after the view has been destroyed.
    QPointer<AddAIUsageAccountSheet> sheet;
    {
        AIUsageSettingsView view(service, page.actions());
        view.show();
        sheet = view.addAccount(AIProvider::codex);
        ASSERT_TRUE(sheet);
        // Qt deletes children along with their parent, so this parentage is what takes the sheet
        // away with the view.
        EXPECT_EQ(sheet->parentWidget(), &view);
    }
    EXPECT_FALSE(sheet);
}

TEST(AIUsageSettingsViewTest, AccountRowStates) {
    PageRig page;
    const auto account = ServiceRig::account(AIProvider::claude, "Work", "/home/u/.claude");
    page.rig.storeAccounts({account});
    AIUsageService& service = page.rig.make();
    AIUsageSettingsView view(service, page.actions());
    view.show();
    ASSERT_EQ(view.rows(AIProvider::claude).size(), 1u);
    AIUsageAccountRow* row = view.rows(AIProvider::claude)[0];
    // No reading, no read running: only the folder line.
    EXPECT_EQ(row->lines(), QStringList{QStringLiteral("/home/u/.claude")});
    EXPECT_FALSE(row->showButton()->isEnabled());  // the card is off
    EXPECT_TRUE(row->saveButton()->isHidden());

    service.setEnabled(true);
    // Checked before settling, while the read that enabling started is still queued.
    EXPECT_TRUE(row->lines().contains(QStringLiteral("Reading usage\u2026")));
    page.rig.settle();
    // The reader's plan "pro" is shown with a capital letter.
    EXPECT_TRUE(row->lines().contains(QStringLiteral("reader@example.com \u00b7 Pro")));
    // The reading holds 42.5 percent, which is rounded up for display.
    EXPECT_TRUE(row->lines().contains(QStringLiteral("43% used")));
    // The clock has not moved since the reading, so an age of zero is shown as one minute.
    EXPECT_TRUE(row->lines().contains(QStringLiteral("Updated 1m ago")));
    // The fake reading carries no credits, and the row says so in a line of its own.
    EXPECT_TRUE(row->lines().contains(QStringLiteral("Credit balance not reported by this provider")));

    row->nameField()->setText(QStringLiteral("   "));
    // Spaces differ from the stored label, so the button appears, but a blank name cannot be
    // saved, so it stays disabled.
    EXPECT_FALSE(row->saveButton()->isHidden());
    EXPECT_FALSE(row->saveButton()->isEnabled());
    row->nameField()->setText(QStringLiteral("  Home  "));
    QTest::keyClick(row->nameField(), Qt::Key_Return);
    // Return saves the name with its outer spaces trimmed off.
    EXPECT_EQ(service.accounts()[0].label, "Home");
    EXPECT_EQ(view.rows(AIProvider::claude)[0], row);  // the row stays while its account is listed
    EXPECT_FALSE(row->saveButton()->isHidden());  // typed text differs from the trimmed label
    row->nameField()->setText(QStringLiteral("Home"));
    EXPECT_TRUE(row->saveButton()->isHidden());

    page.rig.reader->readFailures[account.id] = AIUsageError::of(AIUsageError::Kind::signedOut);
    service.refresh(account);
    page.rig.settle();
    EXPECT_TRUE(row->lines().contains(QStringLiteral("Sign in to this account to read its usage.")));
    // A failed read takes the earlier figures away, so the error does not stand beside old
    // numbers.
    EXPECT_FALSE(row->lines().contains(QStringLiteral("43% used")));

    // A retry runs: the reading line and the last error stand together, the
    // error below, until the reading settles.
    service.refresh(account);
    // Taken before settling, as both lines stand together just while the retry is pending.
    const QStringList retrying = row->lines();
    const auto readingAt = retrying.indexOf(QStringLiteral("Reading usage\u2026"));
    const auto errorAt = retrying.indexOf(QStringLiteral("Sign in to this account to read its usage."));
    // A missing line gives index -1, so this proves that the reading line is there. The next check
    // then proves that the error line is there too, and below it.
    EXPECT_GE(readingAt, 0);
    EXPECT_GT(errorAt, readingAt);
    page.rig.settle();
    EXPECT_FALSE(row->lines().contains(QStringLiteral("Reading usage\u2026")));
    // The failure is still set in the reader, so the retry fails in the same way.
    EXPECT_TRUE(row->lines().contains(QStringLiteral("Sign in to this account to read its usage.")));
}

TEST(AIUsageSettingsViewTest, DisconnectingFromTheRowsMenuRemovesTheRowSafely) {
    PageRig page;
    const auto account = ServiceRig::account(AIProvider::codex, "Work", "/home/u/.codex");
    page.rig.storeAccounts({account});
    AIUsageService& service = page.rig.make();
    AIUsageSettingsView view(service, page.actions());
    view.show();
    ASSERT_EQ(view.rows(AIProvider::codex).size(), 1u);
    // Watches the row without owning it, so its deletion can be seen without touching freed
    // memory.
    QPointer<AIUsageAccountRow> row(view.rows(AIProvider::codex)[0]);
    QAction* disconnect = row->menuButton()->menu()->actions().back();
    // Stops the test if the last menu entry is a different one, before that action is triggered.
    ASSERT_EQ(disconnect->text(), QStringLiteral("Disconnect account"));
    disconnect->trigger();  // the row's own action removes the row
    EXPECT_TRUE(service.accounts().empty());
    // The row leaves the list at once, but its action is still running inside it, so the widget
    // itself must be deleted later. The deferred pass below is when it goes.
    EXPECT_TRUE(view.rows(AIProvider::codex).empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(row);
}

TEST(AIUsageSettingsViewTest, AccountRowLinesNeverOverlap) {
    PageRig page;
    const auto account = ServiceRig::account(AIProvider::claude, "Work", "/home/u/.claude");
    page.rig.storeAccounts({account});
    // Gives the window a reset one hour after its reading, which adds a reset line and lets the
    // window run out later in the test.
    page.rig.reader->resetsAfter = 3600;
    AIUsageService& service = page.rig.make();
    AIUsageSettingsView view(service, page.actions());
    view.show();
    // Declared after the view it holds by reference, and so destroyed before it.
    PageFitter fitter(view, 640);
    fitter.settle();
    AIUsageAccountRow* row = view.rows(AIProvider::claude)[0];

    service.setEnabled(true);
    page.rig.settle();
    fitter.settle();
    ASSERT_TRUE(row->lines().contains(QStringLiteral("43% used")));
    expectRowLinesApart(*row, "first reading");

    // The window resets: its bar and reset lines go and the no-windows line
    // comes, in the same row.
    page.rig.advance(7200);
    // Moving the clock tells the row nothing, so it is refreshed by hand. The window reset at 3600
    // seconds and the clock now stands at 7200, so its lines have to go.
    row->refresh();
    fitter.settle();
    ASSERT_FALSE(row->lines().contains(QStringLiteral("43% used")));
    expectRowLinesApart(*row, "after the reset");

    // A new reading brings the window back, also while the page is hidden.
    view.hide();
    // The reader's date moved with the clock, so this reading is made at 7200 seconds and resets
    // at 10800, which puts the window in force again.
    service.refresh(account);
    page.rig.settle();
    view.show();
    // Lines that changed while the page was hidden are laid out once it is shown, so the fitting
    // has to run before the positions are compared.
    fitter.settle();
    ASSERT_TRUE(row->lines().contains(QStringLiteral("43% used")));
    expectRowLinesApart(*row, "after a new reading");
}
