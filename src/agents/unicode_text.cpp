/*
 * Wraps Qt's Unicode tables and text conversion so that callers work with standard strings alone.
 * UTF-8 or code points go into a QString, Qt does the classifying, case mapping or boundary
 * search, and the result is converted back. Offsets inside these functions therefore count UTF-16
 * units, not bytes or code points. No state is shared between calls.
 */
#include "agents/unicode_text.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace perchlight::unicode {

std::u32string decode(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::u32string out;
    // The UTF-16 length is an upper bound, since a code point outside the basic plane takes two
    // units.
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4()) out.push_back(c);
    return out;
}

std::string encode(std::u32string_view text) {
    const QByteArray bytes = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isValidUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a lazy result; storing it in a QString is what runs the decoding, so
    // hasError() means nothing without this line.
    const QString ignored = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

bool isControlOrFormat(char32_t c) {
    // Tab and line feed are in Cc too, so a caller that wants to keep them must exempt them
    // itself.
    const auto category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isWhiteSpace(char32_t c) { return QChar::isSpace(c); }

// Tab is named separately because its category is Cc, not Zs; the no-break space is Zs and so
// counts.
bool isHorizontalSpace(char32_t c) { return c == U'\t' || QChar::category(c) == QChar::Separator_Space; }

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isLetterOrNumber(char32_t c) { return QChar::isLetterOrNumber(c); }

namespace {
std::string toStd(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
}  // namespace

std::string upper(std::string_view utf8) {
    return toStd(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUpper());
}

std::string lower(std::string_view utf8) {
    return toStd(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower());
}

std::vector<std::u32string> graphemes(std::u32string_view text) {
    std::vector<std::u32string> out;
    if (text.empty()) return out;
    const QString string = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        // Boundaries are UTF-16 positions, so the slice is taken from the QString and then turned
        // into code points. For "e", U+0301, U+1F600 the boundaries are 2 and 4, giving one piece
        // of two code points and one of a single code point.
        const qsizetype end = finder.position();
        if (end <= start) continue;
        std::u32string piece;
        for (const char32_t c : string.mid(start, end - start).toUcs4()) piece.push_back(c);
        out.push_back(std::move(piece));
        start = end;
    }
    return out;
}

std::size_t graphemeCount(std::string_view utf8) {
    const QString string = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (string.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

std::string prefixGraphemes(std::string_view utf8, std::size_t count) {
    const QString string = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t seen = 0;
    qsizetype end = 0;
    while (seen < count && finder.toNextBoundary() != -1) {
        end = finder.position();
        ++seen;
    }
    // Text shorter than `count` comes back byte for byte, invalid UTF-8 included, while a prefix
    // taken below is re-encoded with U+FFFD in place of invalid bytes. A count of 0 skips the loop
    // and gives an empty string.
    if (seen < count) return std::string(utf8);
    const QByteArray bytes = string.left(end).toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace perchlight::unicode
