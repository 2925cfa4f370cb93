/*
 * Pulls web links out of an event's URL, location and notes and ranks those of known meeting
 * services first. links() drives the work: it shortens each text, lets scan() find addresses,
 * filters them through safeWebURL() and asks provider() for a service name. Offsets are in UTF-16
 * units throughout, whereas the text limits count user-perceived characters, so the helpers take
 * care not to cut a character in half. Two links are the same when their fully encoded text is the
 * same.
 */
#include "calendar/meeting_link_detector.h"

#include <array>
#include <regex>
#include <set>
#include <string_view>

#include <QRegularExpression>
#include <QStringView>
#include <QTextBoundaryFinder>

#include "core/unicode_text.h"

namespace perchlight {
namespace {

bool isControlOrFormatText(const QString& text) {
    for (const char32_t codePoint : text.toUcs4()) {
        if (unicode::isControlOrFormat(codePoint)) return true;
    }
    return false;
}

bool hostIs(const QString& host, std::initializer_list<const char*> domains, bool subdomains) {
    for (const char* domain : domains) {
        const QString name = QString::fromLatin1(domain);
        if (host == name) return true;
        // The dot in front keeps out a host that merely ends in the same letters as the domain.
        if (subdomains && host.endsWith(QLatin1Char('.') + name)) return true;
    }
    return false;
}

bool startsWithAny(const QString& path, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes) {
        if (path.startsWith(QLatin1String(prefix))) return true;
    }
    return false;
}

bool isURLTerminator(char32_t c) {
    return c == '<' || c == '>' || c == '"' || unicode::isControlOrFormat(c) || QChar::isSpace(c);
}

bool isWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || c == '_'; }

// Gives 0 at the start of the text, which counts as no word character, so a link may begin there.
// A surrogate pair is joined first, so that a letter outside the basic plane is still recognised
// as a letter.
char32_t codePointBefore(const QString& text, qsizetype index) {
    if (index <= 0) return 0;
    const QChar last = text.at(index - 1);
    if (last.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate()) {
        return QChar::surrogateToUcs4(text.at(index - 2), last);
    }
    return last.unicode();
}

// Where a URL that starts at `start` ends: at a terminator, then without
// trailing punctuation and closing brackets that open nowhere inside it.
// A double quote ends it only outside braces, so that the JSON a Teams link
// carries in its query stays in the link. One pass forward and one back.
qsizetype urlEnd(const QString& text, qsizetype start) {
    qsizetype end = start;
    qsizetype openParens = 0, closeParens = 0, openSquares = 0, closeSquares = 0, openBraces = 0, closeBraces = 0;
    while (end < text.size()) {
        char32_t c = text.at(end).unicode();
        qsizetype width = 1;
        if (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end), text.at(end + 1));
            width = 2;
        }
        // Judged by the brackets counted so far: in ?context={"Tid":1} the quotes lie after an
        // open brace and stay, while a quote after the closing brace ends the URL.
        const bool insideBraces = openBraces > closeBraces;
        if (isURLTerminator(c) && !(c == '"' && insideBraces)) break;
        switch (c) {
        case '(': ++openParens; break;
        case ')': ++closeParens; break;
        case '[': ++openSquares; break;
        case ']': ++closeSquares; break;
        case '{': ++openBraces; break;
        case '}': ++closeBraces; break;
        default: break;
        }
        end += width;
    }
    static constexpr std::string_view trailing = ".,;:!?'";
    while (end > start) {
        const char16_t last = text.at(end - 1).unicode();
        // The test for ASCII keeps the cast to char exact and also stops the trimming at a
        // surrogate, so no pair is split.
        if (last < 128 && trailing.find(static_cast<char>(last)) != std::string_view::npos) {
            --end;
            continue;
        }
        qsizetype* closers = last == ')'   ? &closeParens
                             : last == ']' ? &closeSquares
                             : last == '}' ? &closeBraces
                                           : nullptr;
        if (!closers) break;
        const qsizetype openers = last == ')' ? openParens : last == ']' ? openSquares : openBraces;
        // A closing bracket stays while the URL holds an opener for it: "/a_(b)" keeps its
        // bracket, but in "(see /a)." first the full stop goes and then the bracket, with 0
        // openers against 1 closer. The opener counts stay right because the trimming removes no
        // opening bracket.
        if (openers >= *closers) break;
        --*closers;
        --end;
    }
    return end;
}

// A found URL as a link: characters a URL may not carry raw ("{", "|", "^",
// a stray "%") are percent-encoded rather than dropping the whole link.
QUrl parsedURL(const QString& candidate) {
    // The tolerant pass repairs the text, and the strict pass then accepts or refuses the encoded
    // result. An invalid QUrl means refused, which scan() checks for.
    const QUrl tolerant(candidate, QUrl::TolerantMode);
    if (!tolerant.isValid()) return {};
    return QUrl(tolerant.toString(QUrl::FullyEncoded), QUrl::StrictMode);
}

bool matchesAt(const QString& text, qsizetype index, QLatin1String prefix) {
    return QStringView(text).mid(index, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The first `count` user-perceived characters, never half of one.
QString characterPrefix(const QString& text, qsizetype count) {
    // A character takes at least one UTF-16 unit, so a text of no more than count units needs no
    // boundary search.
    if (text.size() <= count) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0) ++seen;
    const qsizetype position = finder.position();
    return position < 0 ? text : text.left(position);
}

std::string characterPrefix(const std::string& text, qsizetype count) {
    return unicode::prefixGraphemes(text, static_cast<std::size_t>(count));
}

// A UTF-16 offset moved off the middle of a surrogate pair.
qsizetype wholeCodePoint(const QString& text, qsizetype index) {
    // Going back one unit leaves the whole pair after the index: a slice starting here gains the
    // full character, and a slice ending here drops it.
    if (index > 0 && index < text.size() && text.at(index).isLowSurrogate() && text.at(index - 1).isHighSurrogate()) {
        return index - 1;
    }
    return index;
}

}  // namespace

bool MeetingLinkDetector::safeWebURL(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return false;
    if (url.host().isEmpty()) return false;
    // Text before an @ is a user name and not the host, so such a link could read as one site and
    // open another.
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return false;
    const QString encoded = url.toString(QUrl::FullyEncoded);
    // The limit applies to the encoded form, where one "é" in a path counts as six characters
    // (%C3%A9).
    if (encoded.size() > maximumURLLength) return false;
    // QUrl percent-encodes a raw control or format character it is given, so
    // the decoded parts stand for the text as found.
    const QString decoded =
        url.host() + url.path(QUrl::FullyDecoded) + url.query(QUrl::FullyDecoded) + url.fragment(QUrl::FullyDecoded);
    return !isControlOrFormatText(encoded) && !isControlOrFormatText(decoded);
}

std::optional<std::string> MeetingLinkDetector::provider(const QUrl& url) {
    if (!safeWebURL(url) || url.host().isEmpty()) return std::nullopt;
    const QString host = url.host().toLower();
    // Lower-cased for matching, so each word, prefix and pattern below has to be written in lower
    // case.
    const QString path = url.path(QUrl::FullyDecoded).toLower();
    // These words rule a link out anywhere in its path and before the host is looked at. Such a
    // link loses its provider name, but links() still lists it among the others.
    for (const char* word : {"cancel", "reschedule", "unsubscribe", "support", "privacy", "terms"}) {
        if (path.contains(QLatin1String(word))) return std::nullopt;
    }
    static const QRegularExpression meetingCode(QStringLiteral("^/[a-z]{3}-[a-z]{4}-[a-z]{3}/?$"));
    if (host == QLatin1String("meet.google.com") &&
        (meetingCode.match(path).hasMatch() || path.startsWith(QLatin1String("/lookup/")))) {
        return "Meet";
    }
    if (hostIs(host, {"zoom.us", "zoomgov.com"}, true) && startsWithAny(path, {"/j/", "/my/", "/w/", "/wc/"})) {
        return "Zoom";
    }
    // Teams hosts must match exactly, unlike Zoom and Webex, where an organisation's own subdomain
    // counts as well.
    if (hostIs(host, {"teams.microsoft.com", "teams.live.com", "gov.teams.microsoft.us"}, false) &&
        startsWithAny(path, {"/l/meetup-join/", "/meet/"})) {
        return "Teams";
    }
    if (hostIs(host, {"webex.com"}, true) &&
        (startsWithAny(path, {"/meet/", "/join/"}) || path.contains(QLatin1String("/j.php")) ||
         path.contains(QLatin1String("/wbxmjs/joinservice/")))) {
        return "Webex";
    }
    return std::nullopt;
}

std::vector<FoundURL> MeetingLinkDetector::scan(const QString& text) {
    std::vector<FoundURL> found;
    static const QLatin1String http("http://"), https("https://"), www("www.");
    qsizetype index = 0;
    while (index < text.size()) {
        const QChar c = text.at(index);
        // Each prefix sought starts with h or w, so other characters are passed over without the
        // costlier comparisons.
        if (c != QLatin1Char('h') && c != QLatin1Char('H') && c != QLatin1Char('w') && c != QLatin1Char('W')) {
            ++index;
            continue;
        }
        qsizetype schemeLength = 0;
        bool bare = false;
        if (matchesAt(text, index, https)) {
            schemeLength = https.size();
        } else if (matchesAt(text, index, http)) {
            schemeLength = http.size();
        } else if (matchesAt(text, index, www)) {
            schemeLength = www.size();
            bare = true;
        }
        if (schemeLength == 0 || isWordCharacter(codePointBefore(text, index)) ||
            (bare && codePointBefore(text, index) == '.')) {
            ++index;
            continue;
        }
        const qsizetype end = urlEnd(text, index);
        if (end <= index + schemeLength) {
            index += schemeLength;
            continue;
        }
        QString candidate = text.mid(index, end - index);
        if (bare) candidate.prepend(QStringLiteral("http://"));
        const QUrl url = parsedURL(candidate);
        if (url.isValid() && !url.host().isEmpty()) found.push_back({url, index, end});
        // Resuming after the match, even a refused one, keeps an address carried inside another
        // link's query from being reported as a link of its own.
        index = end;
    }
    return found;
}

std::vector<MeetingLink> MeetingLinkDetector::links(const CalendarEvent& event) {
    std::vector<MeetingLink> withProvider, without;
    std::set<QString> seen;
    const auto add = [&](const QUrl& url, const char* source, std::string context, std::string written) {
        if (!safeWebURL(url)) return;
        // The first sighting wins, so a link in both location and notes keeps the location as its
        // source and context. The check comes after safeWebURL(), so refused links leave no entry.
        if (!seen.insert(url.toString(QUrl::FullyEncoded)).second) return;
        MeetingLink link{url, provider(url), source, std::move(context), std::move(written)};
        (link.provider ? withProvider : without).push_back(std::move(link));
    };
    // The event's URL field comes parsed; its own text is the closest there is.
    if (event.url) add(*event.url, "Event URL", "Event URL", event.url->toString().toStdString());
    for (const auto& [field, source] : {std::pair{&event.location, "Location"}, std::pair{&event.notes, "Notes"}}) {
        if (field->empty()) continue;
        QString text = characterPrefix(QString::fromStdString(*field), scannedCharacters);
        // This must come before scan(), since the match offsets are used below to slice this same
        // text. It also lets an HTML-escaped copy of a link match its plain copy as a repeat.
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        for (const FoundURL& match : scan(text)) {
            // The context reaches 90 units before the link and 60 after it. A link at 100 to 150
            // takes 10 to 210; one at 100 to 300 takes 10 to 360, which the 240-character limit
            // then cuts at the far end, inside the link.
            const qsizetype from = wholeCodePoint(text, std::max<qsizetype>(0, match.start - 90));
            const qsizetype to = wholeCodePoint(text, std::min(text.size(), match.end + 60));
            add(match.url, source, characterPrefix(text.mid(from, to - from), contextCharacters).toStdString(),
                text.mid(match.start, match.end - match.start).toStdString());
        }
    }
    std::vector<MeetingLink> result;
    // The cap applies after grouping, so a meeting link late in the notes displaces plain ones: 11
    // plain links followed by 2 with a provider give those 2 and the first 10 plain.
    for (auto* list : {&withProvider, &without}) {
        for (MeetingLink& link : *list) {
            if (result.size() == maximumLinks) return result;
            result.push_back(std::move(link));
        }
    }
    return result;
}

std::string MeetingLink::id() const { return url.toString(QUrl::FullyEncoded).toStdString(); }

std::string MeetingLink::host() const {
    const QString name = url.host();
    return name.isEmpty() ? std::string("Link") : name.toStdString();
}

std::string MeetingLink::title() const { return provider ? *provider : host(); }

MeetingLinkContext MeetingLinkContext::make(const CalendarEvent& event) {
    return {characterPrefix(event.title, 256), MeetingLinkDetector::links(event)};
}

}  // namespace perchlight
