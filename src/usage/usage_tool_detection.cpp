// Tool detection lives apart from the rest of the tool toolkit because it
// counts characters with Qt; the status-line mode never reaches this file.
#include <QString>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include "usage/cli_process.h"
#include "usage/usage_tools.h"

namespace perchlight {

namespace {

std::string versionText(const std::string& output) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(QByteArrayView(output.data(), static_cast<qsizetype>(output.size())));
    if (decoder.hasError()) return "Installed";
    const QString trimmed = decoded.trimmed();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int characters = 0;
    qsizetype end = trimmed.size();
    while (finder.toNextBoundary() >= 0) {
        if (++characters == 80) {
            end = finder.position();
            break;
        }
    }
    return trimmed.left(end).toStdString();
}

}  // namespace

std::optional<UsageCLI> UsageCLI::detect(AIProvider provider, const ToolLookup& lookup, double timeLimitSeconds) {
    const auto executable = find(provider, lookup);
    if (!executable) return std::nullopt;
    std::string version = "Installed";
    try {
        version = versionText(runOneShot(*executable, {"--version"}, std::nullopt, timeLimitSeconds, UsageCancellation()));
    } catch (const std::exception&) {
        // Started but unreadable, too chatty or too slow: it is still installed.
    }
    return UsageCLI{provider, *executable, version};
}

}  // namespace perchlight
