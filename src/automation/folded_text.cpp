/*
 * Brings UTF-8 text into normalized Qt strings so that titles can be compared despite differences
 * in composition, spacing, case or accents, each comparison overlooking only some of these.
 */
#include "automation/folded_text.h"

#include <QString>

#include "core/unicode_text.h"

namespace perchlight {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Decomposed, without combining marks, case-folded: the form in which "Cafe"
// and "CAFÉ" meet.
QString searchForm(std::string_view text) {
    const QString decomposed = fromUtf8(text).normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out.toCaseFolded();
}

}  // namespace

std::string foldedText(std::string_view text) {
    const QString composed = fromUtf8(text).normalized(QString::NormalizationForm_C);
    QString out;
    bool pendingSpace = false;
    for (const QChar c : composed) {
        if (c.isSpace()) {
            // Leading space is dropped because out is still empty, and a trailing run is never
            // written: "  a \n b " gives "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) out.append(u' ');
        pendingSpace = false;
        out.append(c);
    }
    return out.toStdString();
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view part) {
    // An empty part is found in any text, so a caller that wants no match must refuse it first.
    return searchForm(text).contains(searchForm(part));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    return fromUtf8(a).normalized(QString::NormalizationForm_C) == fromUtf8(b).normalized(QString::NormalizationForm_C);
}

std::string trimmedText(std::string_view text) { return std::string(unicode::trimmedWhiteSpace(text)); }

}  // namespace perchlight
