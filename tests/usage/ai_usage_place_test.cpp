#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "ai_usage_service_support.h"
#include "drawn_text.h"
#include "settings/settings_elided_line.h"
#include "settings/settings_kit.h"
#include "usage/add_ai_usage_account_sheet.h"
#include "usage/ai_usage_account_row.h"
#include "usage/ai_usage_settings_view.h"

using namespace perchlight;
using usage_test::ServiceRig;

namespace {

AIUsagePageActions pageActions(std::optional<QString>* chosen, std::vector<QString>* clipboard) {
    AIUsagePageActions actions;
    actions.isCardEnabled = [] { return true; };
    actions.enableCard = [] {};
    actions.copyText = [clipboard](const QString& text) {
        clipboard->push_back(text);
        return true;
    };
    actions.chooseFolder = [chosen](QWidget*) { return *chosen; };
    actions.home = "/home/u";
    return actions;
}

}  // namespace

TEST(AIUsagePlaceTest, RestoringTheSheetKeepsTheChosenFolderAndTheCopiedCommand) {
    ServiceRig rig;
    AIUsageService& service = rig.make();
    std::optional<QString> chosen = QStringLiteral("/home/u/.perchlight-claude-abc123");
    std::vector<QString> clipboard;
    AIUsageSettingsView view(service, pageActions(&chosen, &clipboard));
    view.show();
    AddAIUsageAccountSheet* sheet = view.addAccount(AIProvider::claude);
    ASSERT_TRUE(sheet && sheet->isVisible());
    sheet->chooseFolder();
    sheet->copySignInCommand();
    ASSERT_TRUE(sheet->copied());

    // Minimised to run the command in a terminal, then restored.
    sheet->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    sheet->setWindowState(Qt::WindowNoState);
    sheet->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->folderField()->text(), *chosen);
    EXPECT_TRUE(sheet->copied());
    EXPECT_EQ(sheet->copyButton()->text(), QStringLiteral("Copied sign-in command"));
    // In the app the sheet belongs to the settings window; here the view is
    // the window, whose own end would still report to it: close it first.
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AIUsagePlaceTest, RowsStayPutThroughArrivalsAndReadings) {
    ServiceRig rig;
    const auto first = ServiceRig::account(AIProvider::claude, "Work", "/home/u/.claude");
    rig.storeAccounts({first});
    rig.reader->readFailures[first.id] = AIUsageError::of(AIUsageError::Kind::signedOut);
    AIUsageService& service = rig.make();
    std::optional<QString> chosen;
    std::vector<QString> clipboard;
    AIUsageSettingsView view(service, pageActions(&chosen, &clipboard));
    view.resize(640, 900);
    view.show();
    QApplication::setActiveWindow(&view);
    service.setEnabled(true);
    rig.settle();
    ASSERT_EQ(view.rows(AIProvider::claude).size(), 1u);
    QPointer<AIUsageAccountRow> row = view.rows(AIProvider::claude)[0];
    ASSERT_TRUE(row->lines().contains(QStringLiteral("Sign in to this account to read its usage.")));

    // A failing read every minute: the reading line comes above the error,
    // which stays, and the row is back to its height once the read is done.
    QCoreApplication::processEvents();
    const int height = row->sizeHint().height();
    service.refresh(first);
    EXPECT_TRUE(row->lines().contains(QStringLiteral("Reading usage\u2026")));
    EXPECT_TRUE(row->lines().contains(QStringLiteral("Sign in to this account to read its usage.")));
    EXPECT_GT(row->sizeHint().height(), height);
    rig.settle();
    EXPECT_EQ(row->sizeHint().height(), height);
    EXPECT_FALSE(row->lines().contains(QStringLiteral("Reading usage\u2026")));

    // A name being typed survives another account's arrival.
    row->nameField()->setFocus();
    row->nameField()->setText(QStringLiteral("Half typed"));
    rig.folders.insert("/home/u/.claude-two");
    service.connect(AIUsageAccount::make(Uuid::random(), AIProvider::claude, "Two", "/home/u/.claude-two"), nullptr);
    rig.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(view.rows(AIProvider::claude).size(), 2u);
    EXPECT_EQ(view.rows(AIProvider::claude)[0], row.data());
    EXPECT_EQ(row->nameField()->text(), QStringLiteral("Half typed"));
    EXPECT_TRUE(row->nameField()->hasFocus());

    // The tool's version stays on one line beside the header's free room.
    EXPECT_FALSE(view.statusLabel(AIProvider::claude)->wordWrap());
}

TEST(AIUsagePlaceTest, ALongFolderAndIdentityStayOnOneLineEachCutInTheMiddle) {
    ServiceRig rig;
    const std::string folder = "/home/u/" + std::string(240, 'x') + "/.claude";
    const auto account = ServiceRig::account(AIProvider::claude, "Work", folder);
    rig.storeAccounts({account});
    rig.reader->identity = "someone.with.a.very.long.name." + std::string(120, 'y') + "@example.com";
    AIUsageService& service = rig.make();
    std::optional<QString> chosen;
    std::vector<QString> clipboard;
    AIUsageSettingsView view(service, pageActions(&chosen, &clipboard));
    view.resize(640, 900);
    view.show();
    service.setEnabled(true);
    rig.settle();
    QCoreApplication::processEvents();
    ASSERT_EQ(view.rows(AIProvider::claude).size(), 1u);
    AIUsageAccountRow* row = view.rows(AIProvider::claude)[0];
    // Neither line widens the page.
    EXPECT_LE(row->minimumSizeHint().width(), 640);
    EXPECT_LE(view.minimumSizeHint().width(), 640);

    int checked = 0;
    for (const SettingsElidedLine* line : row->findChildren<SettingsElidedLine*>()) {
        if (line->isHidden()) continue;
        ++checked;
        const QString whole = line->text();
        EXPECT_TRUE(whole == QString::fromStdString(folder) ||
                    whole.startsWith(QString::fromStdString(rig.reader->identity)))  // and its plan
            << whole.toStdString();
        EXPECT_EQ(test_support::drawnToolTip(line->toolTip()), whole);  // the whole text on hover, wrapped when long
        const QString shown = line->shownText();
        ASSERT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Cut in the middle: both ends stay.
        EXPECT_TRUE(shown.startsWith(whole.left(4))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(whole.right(4))) << shown.toStdString();
        EXPECT_LT(line->sizeHint().height(), 2 * line->fontMetrics().height());  // one line
    }
    EXPECT_EQ(checked, 2);  // the identity and the folder
}
