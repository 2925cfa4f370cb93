/*
 * Fills the desktop members with lambdas over Qt and the process environment; the three card
 * functions stay empty, so a caller sets them or tests them before a call.
 */
#include "usage/ai_usage_page_actions.h"

#include <cstdlib>

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

#include "usage/usage_records.h"

namespace perchlight {

AIUsagePageActions AIUsagePageActions::standard() {
    AIUsagePageActions actions;
    actions.openURL = [](const std::string& url) {
        const QUrl address(QString::fromStdString(url));
        // Only web pages leave the app this way.
        if (address.scheme() == QLatin1String("https")) QDesktopServices::openUrl(address);
    };
    actions.copyText = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        clipboard->clear();
        clipboard->setText(text);
        // setText() reports nothing, so reading the text back is what decides between true and
        // false.
        return clipboard->text() == text;
    };
    actions.chooseFolder = [](QWidget* parent) -> std::optional<QString> {
        // Window-modal, folders only, hidden entries shown: suggested folders are hidden.
        QFileDialog dialog(parent, QString::fromUtf8(chooseFolderMessage));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setFilter(dialog.filter() | QDir::Hidden);
        dialog.setWindowModality(Qt::WindowModal);
        // front() needs a non-empty list, so acceptance alone is not enough to return a folder.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front();
    };
    actions.environmentValue = [](const std::string& name) -> std::optional<std::string> {
        // getenv gives null only for an unset name; a variable set to nothing comes back as an
        // empty string, not as none.
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
    actions.home = usageHomeFolder();
    return actions;
}

}  // namespace perchlight
