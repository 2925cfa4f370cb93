#include "timers/text_prefix.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace perchlight {

std::string graphemePrefix(const std::string& text, std::size_t limit) {
    // Fewer bytes than the limit cannot hold more clusters than the limit.
    if (text.size() <= limit) return text;
    const QString string = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t clusters = 0;
    qsizetype end = 0;
    while (clusters < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text;
        end = next;
        ++clusters;
    }
    if (end >= string.size()) return text;
    return string.left(end).toStdString();
}

}  // namespace perchlight
