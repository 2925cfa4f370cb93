#include "calendardata/todo_completion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

#include <strings.h>

#include "calendardata/calendar_system_day.h"
#include "calendardata/ical_component.h"
#include "calendardata/ical_lines.h"
#include "calendardata/ical_todos.h"
#include "calendardata/ical_zone_rules.h"
#include "calendardata/ical_zones.h"
#include "calendardata/libical_lock.h"
#include "calendardata/recurrence_guard.h"

namespace perchlight {

namespace {

// "20260309T234640Z", as todoman stamps its changes.
std::string utcText(Date date) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char buffer[64];  // room for any year the time can hold
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

// The changes to one file's lines, applied in one pass over its text.
class LineEdits {
public:
    LineEdits(std::string_view text, const std::vector<IcalContentLine>& lines, const std::vector<IcalBlock>& blocks)
        : text_(text), lines_(lines), blocks_(blocks) {
        ending_ = !lines.empty() && !lines.front().ending.empty() ? lines.front().ending : "\r\n";
    }

    // The lines of a block that are its own properties (not its BEGIN and
    // END, not those of the blocks inside it).
    std::vector<std::size_t> ownLines(std::size_t block) const {
        std::vector<std::size_t> own;
        const IcalBlock& b = blocks_[block];
        std::size_t i = b.first + 1;
        for (std::size_t c = block + 1; c < blocks_.size() && blocks_[c].first < b.last; ++c) {
            if (blocks_[c].parent != block) continue;
            for (; i < blocks_[c].first; ++i) own.push_back(i);
            i = blocks_[c].last + 1;
        }
        for (; i < b.last; ++i) own.push_back(i);
        return own;
    }

    std::optional<std::size_t> firstOwn(std::size_t block, const std::string& name) const {
        for (std::size_t i : ownLines(block))
            if (lines_[i].name() == name) return i;
        return std::nullopt;
    }

    // Sets a property: its first line replaced, any further ones removed, or
    // added after the block's last property when it has none.
    void set(std::size_t block, const std::string& name, const std::string& content) {
        bool placed = false;
        for (std::size_t i : ownLines(block)) {
            if (lines_[i].name() != name) continue;
            changed_[i] = placed ? std::nullopt : std::optional<std::string>(content);
            placed = true;
        }
        if (!placed) added_[insertionPoint(block)].push_back(content);
    }

    void replace(std::size_t line, const std::string& content) { changed_[line] = content; }
    void drop(std::size_t line) { changed_[line] = std::nullopt; }

    void remove(std::size_t block, const std::string& name) {
        for (std::size_t i : ownLines(block))
            if (lines_[i].name() == name) changed_[i] = std::nullopt;
    }

    // The text of the lines `keep` accepts, edited.
    std::string render(const std::function<bool(std::size_t)>& keep) const {
        std::string out;
        out.reserve(text_.size() + 256);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!keep(i)) continue;
            if (const auto found = added_.find(i); found != added_.end())
                for (const std::string& content : found->second) out += content + ending_;
            if (const auto found = changed_.find(i); found != changed_.end()) {
                if (found->second) out += *found->second + (lines_[i].ending.empty() ? ending_ : lines_[i].ending);
                continue;
            }
            out.append(text_.substr(lines_[i].begin, lines_[i].end - lines_[i].begin));
        }
        return out;
    }

private:
    // Properties come before a block's inner blocks (a VTODO's alarms).
    std::size_t insertionPoint(std::size_t block) const {
        for (std::size_t child = block + 1; child < blocks_.size(); ++child)
            if (blocks_[child].parent == block) return blocks_[child].first;
        return blocks_[block].last;
    }

    std::string_view text_;
    const std::vector<IcalContentLine>& lines_;
    const std::vector<IcalBlock>& blocks_;
    std::string ending_;
    std::map<std::size_t, std::optional<std::string>> changed_;
    std::map<std::size_t, std::vector<std::string>> added_;
};

// A rule as written, less the X- parts this library does not know (they
// change nothing about when the next one falls); none when it cannot be read.
std::optional<icalrecurrencetype> ruleOf(std::string_view value) {
    std::string known;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        const std::string_view part = value.substr(start, end - start);
        if (!part.empty() && icalUpper(part.substr(0, 2)) != "X-") {
            if (!known.empty()) known += ';';
            known.append(part);
        }
        start = end + 1;
    }
    icalrecurrencetype rule = icalrecurrencetype_from_string(known.c_str());
    icalerror_clear_errno();
    // The parse hands over its RSCALE: the rule keeps the name libical
    // steps instead, which outlives it; a calendar it does not know cannot
    // be stepped.
    const char* calendar = icalKnownCalendar(rule.rscale);
    const bool unknownCalendar = rule.rscale && !calendar && strcasecmp(rule.rscale, "GREGORIAN") != 0;
    free(rule.rscale);
    rule.rscale = const_cast<char*>(calendar);
    if (rule.freq == ICAL_NO_RECURRENCE || unknownCalendar) return std::nullopt;
    return rule;
}

// A date ("20260309") or a time ("20260309T234640", with a "Z" when `utc`)
// of `time`'s fields, as a line writes it.
std::string writtenTimeText(const icaltimetype& time, bool withTime, bool utc = false) {
    char buffer[32];
    if (!withTime) {
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", time.year, time.month, time.day);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02d%s", time.year, time.month, time.day, time.hour,
                      time.minute, time.second, utc ? "Z" : "");
    }
    return buffer;
}

// The next date in the form the line wrote the last one: a date stays a
// date, UTC stays UTC with its "Z", a local or zoned time stays one.
std::optional<std::string> valueInFormOf(std::string_view written, const icaltimetype& next) {
    const std::string_view value = icalTrimmed(written);
    if (value.size() == 8) return writtenTimeText(next, false);
    if (value.size() == 16 && (value.back() == 'Z' || value.back() == 'z')) return writtenTimeText(next, true, true);
    if (value.size() == 15) return writtenTimeText(next, true);
    return std::nullopt;
}

// A date or time of a series on the clock of its first occurrence
// (DTSTART, or DUE alone): wall-clock seconds, and whether it is a date.
struct SeriesTime {
    long long wall = 0;
    bool isDate = false;
    bool fromRule = false;  // a rule yields it (not only an RDATE)
    // The instant it names, in seconds since 1970, as the reader places it
    // (a time in a gap at the offset before it, one in an overlap at its
    // first); the wall's seconds for dates and for floating and UTC series.
    double at = 0;
};

constexpr long long seriesSecondsPerDay = 86400;

long long seriesDayOf(long long wall) { return wall / seriesSecondsPerDay - (wall % seriesSecondsPerDay < 0 ? 1 : 0); }

// A date names its whole day; times are the same instant.
bool seriesSame(const SeriesTime& a, const SeriesTime& b) {
    if (a.isDate || b.isDate) return seriesDayOf(a.wall) == seriesDayOf(b.wall);
    return a.at == b.at;
}

// The instant a wall time of a series on `zone`'s clock names, as the
// reader places it (IcalZones; a date at its midnight); for floating and
// UTC series, the wall's own seconds.
double seriesInstantOf(long long wall, icaltimezone* zone, IcalZones& zones) {
    if (!zone || zone == icaltimezone_get_utc_timezone()) return static_cast<double>(wall);
    icaltimetype t = icalWallTime(wall);
    t.is_date = 0;
    t.zone = zone;
    return zones.instant(t).unixSeconds();
}

// The zone a line's TZID names, as libical finds it (the file's own block,
// else its built-in zone); none without a TZID or for a zone not known.
icaltimezone* seriesZoneOf(const LibicalLocked& held, const IcalContentLine& line, icalcomponent* root) {
    const auto head = line.head();
    if (!head || head->empty()) return nullptr;
    const std::string_view parameters = head->substr(0, head->size() - 1);
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= parameters.size(); ++i) {
        if (i < parameters.size() && parameters[i] == '"') quoted = !quoted;
        if (i < parameters.size() && (quoted || parameters[i] != ';')) continue;
        std::string_view part = parameters.substr(start, i - start);
        start = i + 1;
        if (part.size() <= 5 || icalUpper(part.substr(0, 5)) != "TZID=") continue;
        part.remove_prefix(5);
        if (part.size() >= 2 && part.front() == '"' && part.back() == '"') part = part.substr(1, part.size() - 2);
        return icalZoneNamed(held, root, std::string(part).c_str());
    }
    return nullptr;
}

// One written value ("20261218", "20261218T080000", "…Z", a PERIOD's
// start) on the clock of `zone` (UTC's for a series of dates or local
// times, as libical counts them): a UTC time, or one on the clock of its
// line's own zone (`written` in `own`), is moved onto it; a date or a local
// time is taken as written.
std::optional<SeriesTime> seriesTimeOf(std::string_view written, icaltimezone* own, icaltimezone* zone,
                                       IcalZones& zones) {
    std::string value(icalTrimmed(written));
    if (const auto slash = value.find('/'); slash != std::string::npos) value.resize(slash);
    if (value.size() != 8 && value.size() != 15 && value.size() != 16) return std::nullopt;
    icaltimetype t = icaltime_from_string(value.c_str());
    icalerror_clear_errno();
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
    // The instant as written: a UTC time or one on another clock names
    // one even where the series' clock shows that wall time twice.
    std::optional<double> at;
    if (!t.is_date && icaltime_is_utc(t) && zone && zone != icaltimezone_get_utc_timezone()) {
        at = static_cast<double>(icalWallSeconds(t));
        t = zones.wallTime(Date::fromUnix(*at), zone);
    } else if (!t.is_date && !icaltime_is_utc(t) && own && own != zone) {
        t.zone = own;
        const Date instant = zones.instant(t);
        at = instant.unixSeconds();
        t = zones.wallTime(instant, zone ? zone : icaltimezone_get_utc_timezone());
        if (!zone) at = static_cast<double>(icalWallSeconds(t));
    }
    const long long wall = icalWallSeconds(t);
    return SeriesTime{wall, t.is_date != 0, false, at.value_or(seriesInstantOf(wall, zone, zones))};
}

// Every value of a line ("RDATE:a,b").
std::vector<std::string_view> seriesValuesOf(std::string_view value) {
    std::vector<std::string_view> values;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(',', start), value.size());
        values.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

// What a series is made of, on its first occurrence's clock.
struct TodoSeries {
    std::vector<icalrecurrencetype> rules;  // RRULEs, in their order; none for RDATEs alone
    icaltimetype first;  // without a zone
    std::vector<SeriesTime> extra;  // RDATE
    std::vector<SeriesTime> excluded;  // EXDATE
    icaltimezone* zone = nullptr;  // the clock of `first`: none for dates and floating times
    IcalZones* zones = nullptr;  // places its walls as instants
};

// The year the search for a series' next occurrences gives up at.
constexpr int seriesLastYear = 9000;
// The last year libical's iterator steps to: a rule that has not ended by
// then has dates that no reader built on libical can place.
constexpr int seriesLibicalLastYear = 2582;

// A series' first occurrences, as far as they were stepped.
struct SeriesDates {
    // Its first date, the rules' and the RDATEs, less the EXDATEs, in order.
    std::vector<SeriesTime> occurrences;
    // Each rule's own, excluded ones too.
    std::vector<std::vector<long long>> ruleWalls;
    // A rule can match but was not stepped within its budget, or libical
    // could not start it.
    bool ruleRefused = false;
    // Each rule: it gave fewer dates than asked for, as it ended or libical stopped.
    std::vector<bool> ruleExhausted;
};

icaltimetype seriesSearchEnd(const icaltimetype& first) {
    icaltimetype end = icaltime_null_time();
    end.year = seriesLastYear;
    end.month = end.day = 1;
    end.is_date = first.is_date;
    return end;
}

// The first `wanted` occurrences of the series (fewer where it ends). A
// rule that can never match yields nothing of its own, as in a calendar read.
SeriesDates seriesOccurrences(const TodoSeries& series, std::size_t wanted) {
    SeriesDates dates;
    const std::size_t limit = wanted + series.excluded.size() + 1;
    std::vector<SeriesTime> all;
    const bool isDate = series.first.is_date != 0;
    const auto instantOf = [&](long long wall) { return seriesInstantOf(wall, series.zone, *series.zones); };
    all.push_back({icalWallSeconds(series.first), isDate, false, instantOf(icalWallSeconds(series.first))});
    // Each rule stepped no further than `limit`: what lies beyond the
    // earliest of their last ones is not known.
    std::optional<long long> known;
    for (const icalrecurrencetype& rule : series.rules) {
        dates.ruleWalls.emplace_back();
        dates.ruleExhausted.push_back(false);
        if (!icalRuleCanMatch(rule, series.first)) continue;
        const GuardedOccurrences stepped =
            guardedRuleOccurrences(rule, series.first, series.first, seriesSearchEnd(series.first), limit);
        dates.ruleRefused = dates.ruleRefused || stepped.refused;
        dates.ruleExhausted.back() = !stepped.refused && stepped.starts.size() < limit;
        for (const icaltimetype& t : stepped.starts) {
            all.push_back({icalWallSeconds(t), isDate, true, instantOf(icalWallSeconds(t))});
            dates.ruleWalls.back().push_back(icalWallSeconds(t));
        }
        if (stepped.starts.size() >= limit)
            known = std::min(known.value_or(icalWallSeconds(stepped.starts.back())),
                             icalWallSeconds(stepped.starts.back()));
    }
    // The to-do stands for its first date: an RDATE before it is done with
    // it, and stays in the completed file.
    for (const SeriesTime& extra : series.extra)
        if ((!known || extra.wall <= *known) && extra.wall > all.front().wall) all.push_back(extra);
    // In the reader's order, each instant once: the walls a gap or an
    // overlap gives one instant stand for one occurrence, its first wall
    // (the rule's own time).
    std::stable_sort(all.begin(), all.end(), [](const SeriesTime& a, const SeriesTime& b) { return a.wall < b.wall; });
    std::stable_sort(all.begin(), all.end(), [](const SeriesTime& a, const SeriesTime& b) { return a.at < b.at; });
    for (const SeriesTime& t : all) {
        if (std::any_of(series.excluded.begin(), series.excluded.end(),
                        [&t](const SeriesTime& x) { return seriesSame(t, x); }))
            continue;
        if (!dates.occurrences.empty() && dates.occurrences.back().at == t.at) {
            dates.occurrences.back().fromRule = dates.occurrences.back().fromRule || t.fromRule;
            continue;
        }
        dates.occurrences.push_back(t);
    }
    if (dates.occurrences.size() > wanted) dates.occurrences.resize(wanted);
    return dates;
}

// A rule's parts as written, each passed through `keep` (which may rewrite
// it, or drop it by answering empty), then `added`.
std::string seriesRuleText(std::string_view value, const std::function<std::string(std::string_view)>& keep,
                           const std::string& added = {}) {
    std::string out;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        const std::string kept = keep(value.substr(start, end - start));
        if (!kept.empty()) out += (out.empty() ? "" : ";") + kept;
        start = end + 1;
    }
    if (!added.empty()) out += (out.empty() ? "" : ";") + added;
    return out;
}

bool seriesPartNamed(std::string_view part, std::string_view name) {
    return part.size() > name.size() && part[name.size()] == '=' && icalUpper(part.substr(0, name.size())) == name;
}

// A rule's text with its COUNT set to `count`.
std::string seriesWithCount(std::string_view value, long long count) {
    return seriesRuleText(value, [count](std::string_view part) {
        return seriesPartNamed(part, "COUNT") ? std::string(part.substr(0, 6)) + std::to_string(count)
                                              : std::string(part);
    });
}

// The parts a rule takes from its DTSTART when it does not name them
// (RFC 5545's defaults, as libical reads them), written out: a copy that
// starts on a date the rule does not give keeps stepping as the series did.
// Another calendar's month and day are its own (RFC 7529); where ICU does
// not give them they are left out, and the check of the copy refuses it.
std::string seriesImplicitParts(const icalrecurrencetype& rule, const icaltimetype& first) {
    const auto none = [](const short* values) { return values[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    std::string parts;
    const auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ";") + part; };
    if (!first.is_date) {
        if (rule.freq > ICAL_HOURLY_RECURRENCE && none(rule.by_hour)) add("BYHOUR=" + std::to_string(first.hour));
        if (rule.freq > ICAL_MINUTELY_RECURRENCE && none(rule.by_minute))
            add("BYMINUTE=" + std::to_string(first.minute));
        if (rule.freq > ICAL_SECONDLY_RECURRENCE && none(rule.by_second))
            add("BYSECOND=" + std::to_string(first.second));
    }
    std::string month = std::to_string(first.month);
    int monthDay = first.day;
    if (icalRuleInOtherCalendar(rule)) {
        const auto own = calendarSystemDay(rule.rscale, CivilDay{first.year, first.month, first.day});
        if (!own) return parts;
        month = own->month;
        monthDay = own->day;
    }
    static constexpr const char* weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const int weekday = icaltime_day_of_week(first) - 1;  // 1 is Sunday
    const std::string day = weekday >= 0 && weekday < 7 ? weekdays[weekday] : "";
    const bool days = !none(rule.by_day), monthDays = !none(rule.by_month_day), yearDays = !none(rule.by_year_day),
               weeks = !none(rule.by_week_no);
    if (rule.freq == ICAL_WEEKLY_RECURRENCE && !days && !day.empty()) add("BYDAY=" + day);
    if (rule.freq == ICAL_MONTHLY_RECURRENCE && !days && !monthDays) add("BYMONTHDAY=" + std::to_string(monthDay));
    if (rule.freq == ICAL_YEARLY_RECURRENCE) {
        if (weeks && !days && !day.empty()) add("BYDAY=" + day);
        if (!days && !monthDays && !yearDays && !weeks) {
            add("BYMONTHDAY=" + std::to_string(monthDay));
            if (none(rule.by_month)) add("BYMONTH=" + month);
        }
    }
    return parts;
}

// How completing the file's to-do steps its series.
struct SeriesStep {
    std::optional<TodoCompletionRefusal> refused;
    bool goesOn = false;  // a copy carries the rest of the series
    // The master's lines the copy writes otherwise (dates, rule, RDATEs) or leaves out.
    std::vector<std::pair<std::size_t, std::optional<std::string>>> copyLines;
    // The master's lines the completed file writes otherwise or leaves out:
    // it keeps the completed occurrence alone.
    std::vector<std::pair<std::size_t, std::optional<std::string>>> completedLines;
    std::optional<std::size_t> completedOverride;  // the block of the completed occurrence's override
    std::vector<std::size_t> laterOverrides;  // blocks of later occurrences' overrides
};

SeriesStep seriesRefusal(TodoCompletionRefusal why) {
    SeriesStep step;
    step.refused = why;
    return step;
}

// The occurrences checked to be the same in the copy as in the rest of the series.
constexpr std::size_t seriesCheckedOccurrences = 12;
// The RRULEs a completion steps: each is stepped under the libical lock
// within its own budget, so their number bounds the time it is held; files
// that hold more than one hold two.
constexpr std::size_t seriesMostRules = 2;

// The rest of the series after its first occurrence, the one completed:
// its recurrence set (DTSTART, or DUE alone; each rule's dates with its
// COUNT and UNTIL; the RDATEs; less the EXDATEs). The copy starts at the
// set's next date, whether a rule or an RDATE gives it, and holds every
// later date and no earlier one; the completed file keeps the completed
// date and the RDATEs before it. Refused when a rule cannot be read, its
// next date cannot be worked out, or a copy would not repeat as the rest
// of the series does.
SeriesStep seriesStep(const std::string& text, const std::vector<IcalContentLine>& lines,
                      const std::vector<IcalBlock>& blocks, const LineEdits& edits, std::size_t todoBlock) {
    SeriesStep step;
    // Each RRULE is stepped on its own and its dates joined, as libical
    // reads more than one (RFC 5545 has given them up, but files hold them).
    struct WrittenRule {
        std::size_t line;
        std::string_view value, head;
        icalrecurrencetype rule;
    };
    std::vector<WrittenRule> rules;
    for (std::size_t i : edits.ownLines(todoBlock)) {
        if (lines[i].name() != "RRULE") continue;
        const auto value = lines[i].value();
        const auto head = lines[i].head();
        const auto rule = value ? ruleOf(*value) : std::nullopt;
        if (!rule || !head || rules.size() == seriesMostRules)
            return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
        rules.push_back({i, *value, *head, *rule});
    }
    if (rules.empty() && !edits.firstOwn(todoBlock, "RDATE")) return step;

    // The overrides of this series: the calendar's other to-dos with its UID and a RECURRENCE-ID.
    const auto valueOf = [&](std::size_t block, const char* name) -> std::optional<std::string_view> {
        const auto line = edits.firstOwn(block, name);
        if (!line) return std::nullopt;
        const auto value = lines[*line].value();
        if (!value) return std::nullopt;
        return icalTrimmed(*value);
    };
    std::vector<std::size_t> overrides;
    const auto uid = valueOf(todoBlock, "UID");
    for (std::size_t b = 1; todoBlock != 0 && uid && b < blocks.size(); ++b)
        if (b != todoBlock && blocks[b].parent == blocks[todoBlock].parent && blocks[b].kind == "VTODO" &&
            valueOf(b, "RECURRENCE-ID") && valueOf(b, "UID") == uid)
            overrides.push_back(b);

    // Everything below runs under this one lock: its zones use the proof.
    const LibicalLock locked;
    IcalComponent root = parseIcal(text, locked);
    icalcomponent* todo = firstIcalOf(root.get(), ICAL_VTODO_COMPONENT);
    if (!todo) return seriesRefusal(TodoCompletionRefusal::unsafeEdit);
    IcalZones zones(root.get(), text, locked);
    const auto timeOf = [todo](icalproperty_kind kind) {
        icalproperty* property = icalcomponent_get_first_property(todo, kind);
        icaltimetype t = property ? icalproperty_get_datetime_with_component(property, todo) : icaltime_null_time();
        icalerror_clear_errno();
        return icaltime_is_null_time(t) || !icaltime_is_valid_time(t) ? icaltime_null_time() : t;
    };
    const icaltimetype dtstart = timeOf(ICAL_DTSTART_PROPERTY);
    const icaltimetype due = timeOf(ICAL_DUE_PROPERTY);
    const bool fromStart = !icaltime_is_null_time(dtstart);
    const icaltimetype first = fromStart ? dtstart : due;
    const auto firstLine = edits.firstOwn(todoBlock, fromStart ? "DTSTART" : "DUE");

    if (icaltime_is_null_time(first) || !firstLine) {
        // RDATEs alone name no series without a date to start from.
        if (rules.empty()) return step;
        // Nor can two rules be told apart without one.
        if (rules.size() > 1) return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
        // Without dates a series has nothing to count but its COUNT: each
        // completion uses one, and the copy repeats without dates.
        const WrittenRule& only = rules.front();
        step.goesOn = only.rule.count != 1;
        if (step.goesOn && only.rule.count > 1)
            step.copyLines.emplace_back(only.line,
                                        std::string(only.head) + seriesWithCount(only.value, only.rule.count - 1));
        return step;
    }

    icaltimezone* zone = first.is_date ? nullptr : const_cast<icaltimezone*>(first.zone);
    // A rule steps on the first occurrence's clock, with its UNTIL on it too.
    const auto onFirstClock = [&](icalrecurrencetype r) {
        if (!icaltime_is_null_time(r.until) && !r.until.is_date && icaltime_is_utc(r.until) && zone &&
            zone != icaltimezone_get_utc_timezone())
            r.until = zones.wallTime(Date::fromUnix(static_cast<double>(icalWallSeconds(r.until))), zone);
        r.until.zone = nullptr;
        return r;
    };
    TodoSeries series{{}, first, {}, {}, zone, &zones};
    for (const WrittenRule& r : rules) {
        // Another calendar's rule that is not stepped here may still have dates.
        if (icalRuleInOtherCalendar(r.rule) && !icalRuleCanMatch(r.rule, first))
            return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
        series.rules.push_back(onFirstClock(r.rule));
    }
    series.first.zone = nullptr;
    const long long firstWall = icalWallSeconds(series.first);
    const auto timesOf = [&](const char* name) {
        std::vector<std::pair<std::size_t, std::vector<std::optional<SeriesTime>>>> found;
        for (std::size_t i : edits.ownLines(todoBlock)) {
            if (lines[i].name() != name || !lines[i].value()) continue;
            std::vector<std::optional<SeriesTime>> times;
            icaltimezone* own = seriesZoneOf(locked, lines[i], root.get());
            for (std::string_view v : seriesValuesOf(*lines[i].value()))
                times.push_back(seriesTimeOf(v, own, zone, zones));
            found.emplace_back(i, std::move(times));
        }
        return found;
    };
    const auto rdates = timesOf("RDATE");
    const auto exdates = timesOf("EXDATE");
    for (const auto& [line, times] : rdates)
        for (const auto& t : times)
            if (t) series.extra.push_back(*t);
    for (const auto& [line, times] : exdates)
        for (const auto& t : times)
            if (t) series.excluded.push_back(*t);

    const SeriesDates found = seriesOccurrences(series, seriesCheckedOccurrences + 1);
    if (found.ruleRefused) return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
    const std::vector<SeriesTime>& occurrences = found.occurrences;
    if (occurrences.empty()) return step;  // every date excluded: nothing to complete but the to-do
    const SeriesTime completed = occurrences[0];
    for (std::size_t block : overrides) {
        const auto idLine = edits.firstOwn(block, "RECURRENCE-ID");
        const auto id = seriesTimeOf(valueOf(block, "RECURRENCE-ID").value_or(""),
                                     idLine ? seriesZoneOf(locked, lines[*idLine], root.get()) : nullptr, zone, zones);
        if (!id) continue;
        if (seriesSame(*id, completed)) step.completedOverride = block;
        else if (id->at > completed.at) step.laterOverrides.push_back(block);
    }
    // A rule that stopped giving dates without reaching its COUNT or UNTIL
    // has dates beyond what libical steps: its next one cannot be placed.
    for (std::size_t k = 0; k < series.rules.size(); ++k) {
        if (!found.ruleExhausted[k]) continue;
        const icalrecurrencetype& r = series.rules[k];
        const std::vector<long long>& walls = found.ruleWalls[k];
        const bool ended = (r.count > 0 && walls.size() >= static_cast<std::size_t>(r.count)) ||
                           (!icaltime_is_null_time(r.until) && r.until.year <= seriesLibicalLastYear);
        const bool ahead = std::any_of(walls.begin(), walls.end(), [&](long long w) { return w > completed.wall; });
        if (!ended && !ahead) return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
    }
    if (occurrences.size() < 2) return step;  // the series has ended
    const SeriesTime next = occurrences[1];
    step.goesOn = true;

    // A date moved on the first date's clock by `by`, in its line's own written form.
    const auto movedLine = [&](std::size_t line, const icaltimetype& from, long long by) -> std::optional<std::string> {
        icaltimetype t = from;
        if (!t.is_date && t.zone && zone && t.zone != zone) {
            // A time on another clock moves on the first one's.
            const Date instant = zones.instant(t);
            icaltimetype onFirst = zones.wallTime(instant, zone);
            onFirst = icalWallTime(icalWallSeconds(onFirst) + by);
            onFirst.zone = zone;
            t = zones.wallTime(zones.instant(onFirst), const_cast<icaltimezone*>(from.zone));
        } else {
            const bool isDate = t.is_date != 0;
            t = icalWallTime(icalWallSeconds(t) + by);
            t.is_date = isDate;
        }
        const auto head = lines[line].head();
        const auto written = lines[line].value();
        const auto formed = written ? valueInFormOf(*written, t) : std::nullopt;
        if (!head || !formed) return std::nullopt;
        return std::string(*head) + *formed;
    };
    // The first date moves to `to`, the other by as much on the same clock.
    const auto moveDates = [&](long long to, std::vector<std::pair<std::size_t, std::optional<std::string>>>& into) {
        const long long by = to - firstWall;
        if (by == 0) return true;
        const auto firstMoved = movedLine(*firstLine, first, by);
        if (!firstMoved) return false;
        into.emplace_back(*firstLine, *firstMoved);
        if (const auto dueLine = edits.firstOwn(todoBlock, "DUE");
            fromStart && dueLine && !icaltime_is_null_time(due)) {
            const auto dueMoved = movedLine(*dueLine, due, by);
            if (!dueMoved) return false;
            into.emplace_back(*dueLine, *dueMoved);
        }
        return true;
    };

    // Each RDATE line with only the values `keep` accepts (of their times,
    // none where unreadable), or without them all.
    const auto rdatesWhere = [&](const std::function<bool(const std::optional<SeriesTime>&)>& keep,
                                 std::vector<std::pair<std::size_t, std::optional<std::string>>>& into) {
        for (const auto& [line, times] : rdates) {
            const auto values = seriesValuesOf(*lines[line].value());
            std::string kept;
            std::size_t count = 0;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (!keep(times[i])) continue;
                kept += (count++ ? "," : "") + std::string(values[i]);
            }
            if (count == values.size()) continue;
            into.emplace_back(
                line, count ? std::optional<std::string>(std::string(*lines[line].head()) + kept) : std::nullopt);
        }
    };
    // The completed file: its one occurrence, and the RDATEs before it
    // (the to-do stands for its first date, done with it), without the
    // dates that go on in the copy (a first date the EXDATEs take is moved
    // to the one done).
    rdatesWhere(
        [&](const std::optional<SeriesTime>& t) {
            return t && t->wall < completed.wall &&
                   std::none_of(series.excluded.begin(), series.excluded.end(),
                                [&t](const SeriesTime& x) { return seriesSame(*t, x); });
        },
        step.completedLines);
    for (const auto& [line, times] : exdates) step.completedLines.emplace_back(line, std::nullopt);
    if (!moveDates(completed.wall, step.completedLines)) return seriesRefusal(TodoCompletionRefusal::unsafeEdit);

    // The copy, from the next date.
    if (!moveDates(next.wall, step.copyLines)) return seriesRefusal(TodoCompletionRefusal::unsafeEdit);
    TodoSeries rest{{}, icalWallTime(next.wall), {}, series.excluded, zone, &zones};
    rest.first.is_date = series.first.is_date;
    for (std::size_t k = 0; k < series.rules.size(); ++k) {
        const WrittenRule& original = rules[k];
        const icalrecurrencetype& rule = series.rules[k];
        const std::vector<long long>& walls = found.ruleWalls[k];
        const bool matches = icalRuleCanMatch(rule, series.first);
        const long long used = std::count_if(walls.begin(), walls.end(), [&](long long w) { return w < next.wall; });
        const long long left = rule.count - used;
        std::optional<std::string> written = std::string(original.value);
        if (!matches) {
            // It gives no date, and libical would search for one without end.
            written.reset();
        } else if ((rule.count > 0 && left <= 0) ||
                   (found.ruleExhausted[k] &&
                    std::none_of(walls.begin(), walls.end(), [&](long long w) { return w >= next.wall; }))) {
            written.reset();  // the rule's dates are used up; RDATEs are left
        } else if (std::binary_search(walls.begin(), walls.end(), next.wall)) {
            if (rule.count > 0) written = seriesWithCount(original.value, left);
            // A rule that moves a missing day (SKIP) may give a date off the
            // month and day it takes from DTSTART: they are written out.
            if (rule.skip != ICAL_SKIP_OMIT)
                if (const std::string added = seriesImplicitParts(rule, series.first); !added.empty())
                    written = seriesRuleText(
                        *written, [](std::string_view part) { return std::string(part); }, added);
        } else {
            // The copy starts on a date this rule does not give (an RDATE's
            // or another rule's): the rule keeps its own days and times,
            // written out, and a COUNT becomes the UNTIL of its last date
            // (readers differ on whether such a DTSTART counts).
            std::string until;
            if (rule.count > 0) {
                long long last = 0;
                if (walls.size() >= static_cast<std::size_t>(rule.count)) {
                    last = walls[static_cast<std::size_t>(rule.count - 1)];
                } else {
                    const GuardedOccurrences all =
                        guardedRuleOccurrences(rule, series.first, series.first, seriesSearchEnd(series.first),
                                               static_cast<std::size_t>(rule.count));
                    if (all.refused || all.starts.empty()) return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
                    last = icalWallSeconds(all.starts.back());
                }
                icaltimetype at = icalWallTime(last);
                if (series.first.is_date) {
                    until = writtenTimeText(at, false);
                } else if (!zone) {
                    until = writtenTimeText(at, true);
                } else {
                    at.zone = zone;
                    until = utcText(zones.instant(at));
                }
            }
            std::string added = seriesImplicitParts(rule, series.first);
            if (!until.empty()) added = "UNTIL=" + until + (added.empty() ? "" : ";" + added);
            written = seriesRuleText(
                original.value,
                [](std::string_view part) {
                    return seriesPartNamed(part, "COUNT") ? std::string() : std::string(part);
                },
                added);
        }
        if (!written) {
            step.copyLines.emplace_back(original.line, std::nullopt);
        } else {
            if (*written != original.value)
                step.copyLines.emplace_back(original.line, std::string(original.head) + *written);
            const auto again = ruleOf(*written);
            if (!again) return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
            rest.rules.push_back(onFirstClock(*again));
        }
    }
    // Whether the copy keeps rules none of which gives its own first date:
    // libical then leaves DTSTART out, so the date stays among its RDATEs.
    const bool startAsRdate = !rest.rules.empty() && !next.fromRule;
    // RDATEs up to the next date are not part of the rest (the next one
    // itself is the copy's start, and stays an RDATE only as said above).
    rdatesWhere(
        [&](const std::optional<SeriesTime>& t) {
            if (t && (t->wall < next.wall || (t->wall == next.wall && !startAsRdate))) return false;
            if (t) rest.extra.push_back(*t);
            return true;
        },
        step.copyLines);
    // The copy must repeat as the rest of the series does (a rule whose
    // interval counts from DTSTART would not, from a date off its step).
    const SeriesDates again = seriesOccurrences(rest, seriesCheckedOccurrences);
    const std::size_t expected = occurrences.size() - 1;
    if (again.ruleRefused || again.occurrences.size() != std::min(expected, seriesCheckedOccurrences))
        return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
    for (std::size_t i = 0; i < again.occurrences.size(); ++i)
        if (again.occurrences[i].at != occurrences[i + 1].at)
            return seriesRefusal(TodoCompletionRefusal::unknownRepeat);
    return step;
}

std::optional<ParsedTodo> readBack(const std::string& text) {
    return parseTodo(text, "item", "list", "UTC", std::nullopt);
}

}  // namespace

namespace {

// The completion of a file's text after its byte-order mark (`mark`, or
// none), which each text written starts with again as it stood.
TodoCompletion completedTodoTextsAfter(const std::string& mark, const std::string& text, Date now,
                                       const std::string& nextUID) {
    const auto refuse = [](TodoCompletionRefusal why) { return TodoCompletion{std::nullopt, why}; };
    const TodoCompletion unsafe = refuse(TodoCompletionRefusal::unsafeEdit);
    if (text.find('\0') != std::string::npos) return unsafe;
    const std::vector<IcalContentLine> lines = icalContentLines(text);
    const auto blocks = icalBlocks(lines);
    if (!blocks) return unsafe;
    // The to-do the reader shows: the root itself, or the calendar's first.
    std::optional<std::size_t> todo;
    if (blocks->front().kind == "VTODO") {
        todo = 0;
    } else if (blocks->front().kind == "VCALENDAR") {
        for (std::size_t b = 1; b < blocks->size() && !todo; ++b)
            if ((*blocks)[b].parent == 0 && (*blocks)[b].kind == "VTODO") todo = b;
    }
    if (!todo) return unsafe;

    const auto original = readBack(text);
    if (!original) return unsafe;

    LineEdits completion(text, lines, *blocks);
    const SeriesStep step = seriesStep(text, lines, *blocks, completion, *todo);
    if (step.refused) return refuse(*step.refused);
    const std::string stamp = utcText(now);
    const auto markCompleted = [&](std::size_t block) {
        completion.set(block, "STATUS", "STATUS:COMPLETED");
        completion.set(block, "COMPLETED", "COMPLETED:" + stamp);
        completion.set(block, "PERCENT-COMPLETE", "PERCENT-COMPLETE:100");
        completion.set(block, "LAST-MODIFIED", "LAST-MODIFIED:" + stamp);
        completion.set(block, "DTSTAMP", "DTSTAMP:" + stamp);
        std::string sequence = "SEQUENCE:1";
        if (const auto line = completion.firstOwn(block, "SEQUENCE")) {
            const std::string_view value = icalTrimmed(lines[*line].value().value_or(""));
            long long number = -1;
            if (!value.empty() && value.size() < 10 && value.find_first_not_of("0123456789") == std::string_view::npos)
                number = std::stoll(std::string(value));
            sequence = number >= 0 ? "SEQUENCE:" + std::to_string(number + 1) : std::string(lines[*line].text);
        }
        completion.set(block, "SEQUENCE", sequence);
    };
    markCompleted(*todo);
    // The occurrence as the user last changed it is the one done.
    if (step.completedOverride) markCompleted(*step.completedOverride);

    TodoCompletionTexts texts;
    std::vector<bool> movedOn(lines.size(), false);
    if (step.goesOn) {
        // The series goes on in the next one alone.
        completion.remove(*todo, "RRULE");
        for (const auto& [line, content] : step.completedLines) {
            if (content) completion.replace(line, *content);
            else completion.drop(line);
        }
        LineEdits next(text, lines, *blocks);
        next.set(*todo, "UID", "UID:" + nextUID);
        next.set(*todo, "DTSTAMP", "DTSTAMP:" + stamp);
        next.set(*todo, "LAST-MODIFIED", "LAST-MODIFIED:" + stamp);
        for (const char* name : {"COMPLETED", "PERCENT-COMPLETE", "RECURRENCE-ID"}) next.remove(*todo, name);
        if (const auto status = next.firstOwn(*todo, "STATUS");
            status && icalUpper(icalTrimmed(lines[*status].value().value_or(""))) != "NEEDS-ACTION")
            next.replace(*status, "STATUS:NEEDS-ACTION");
        for (const auto& [line, content] : step.copyLines) {
            if (content) next.replace(line, *content);
            else next.drop(line);
        }
        // The calendar's own lines, its zones, the series' master and the
        // overrides of occurrences still to come, which belong to the copy
        // (under its UID) and leave the completed file.
        std::vector<bool> kept(lines.size(), *todo == 0);
        if (*todo != 0) {
            for (std::size_t i : next.ownLines(0)) kept[i] = true;
            kept[blocks->front().first] = kept[blocks->front().last] = true;
            for (std::size_t b = 1; b < blocks->size(); ++b) {
                const IcalBlock& block = (*blocks)[b];
                const bool later =
                    std::find(step.laterOverrides.begin(), step.laterOverrides.end(), b) != step.laterOverrides.end();
                if (later) next.set(b, "UID", "UID:" + nextUID);
                if (block.parent != 0 || (b != *todo && block.kind != "VTIMEZONE" && !later)) continue;
                for (std::size_t i = block.first; i <= block.last; ++i) {
                    kept[i] = true;
                    movedOn[i] = later;
                }
            }
        }
        texts.next = mark + next.render([&kept](std::size_t i) { return kept[i]; });
    }
    texts.completed = mark + completion.render([&movedOn](std::size_t i) { return !movedOn[i]; });

    // Nothing is written that does not read back as the same to-do, changed as meant.
    const auto done = readBack(texts.completed);
    if (texts.completed.size() == mark.size() || !done || done->uid != original->uid ||
        done->item.title != original->item.title || !done->item.isCompleted)
        return unsafe;
    if (texts.next) {
        const auto next = readBack(*texts.next);
        if (!next || next->uid != nextUID || next->item.title != original->item.title || next->item.isCompleted ||
            next->item.due.has_value() != original->item.due.has_value())
            return unsafe;
    }
    return TodoCompletion{std::move(texts), TodoCompletionRefusal::unsafeEdit};
}

}  // namespace

TodoCompletion completedTodoTexts(const std::string& text, Date now, const std::string& nextUID) {
    // Other programs may start a file with UTF-8's byte-order mark; the
    // line and block scan starts after it, and the mark stays.
    static const std::string byteOrderMark = "\xEF\xBB\xBF";
    if (text.compare(0, byteOrderMark.size(), byteOrderMark) == 0)
        return completedTodoTextsAfter(byteOrderMark, text.substr(byteOrderMark.size()), now, nextUID);
    return completedTodoTextsAfter({}, text, now, nextUID);
}

}  // namespace perchlight
