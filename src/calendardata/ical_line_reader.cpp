/*
 * Scans iCalendar text for carriage returns outside line endings, and does the line reader's
 * slower work for folded lines, which starts only once a blank opens the next physical line.
 */
#include "calendardata/ical_line_reader.h"

namespace perchlight {

bool icalHasStrayCarriageReturn(std::string_view text) {
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
        if (!at) return false;
        // The text's last byte has no successor and counts as an ending, so "A\r" passes while
        // "A\rB" is stray.
        if (at + 1 < end && at[1] != '\n') return true;
    }
    return false;
}

void IcalLineReader::takeFolds() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) {
        lastBegin_ = position_;
        position_ = icalPhysicalLineAt(text_, position_).end;
        ++folds_;
    }
}

bool IcalLineReader::foldHasStrayCarriageReturn() const {
    for (std::size_t at = first_.end; at < position_;) {
        const IcalPhysicalLine fold = icalPhysicalLineAt(text_, at);
        if (fold.hasStrayCarriageReturn()) return true;
        at = fold.end;
    }
    return false;
}

std::string_view IcalLineReader::unfolded() {
    if (!unfolded_) {
        unfolding_.assign(first_.content);
        for (std::size_t at = first_.end; at < position_;) {
            const IcalPhysicalLine fold = icalPhysicalLineAt(text_, at);
            // `takeFolds` accepted this line only because it begins with a blank, so the content
            // holds at least one character to drop.
            unfolding_.append(fold.content.substr(1));  // the fold's blank goes
            at = fold.end;
        }
        unfolded_ = true;
    }
    return unfolding_;
}

}  // namespace perchlight
