#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "ai_usage_service_support.h"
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

    // A failing read every minute: the status shows in the error's place, nothing below moves.
    QCoreApplication::processEvents();
    const int height = row->sizeHint().height();
    service.refresh(first);
    EXPECT_TRUE(row->lines().contains(QStringLiteral("Reading usage\u2026")));
    EXPECT_EQ(row->sizeHint().height(), height);
    rig.settle();
    EXPECT_EQ(row->sizeHint().height(), height);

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
