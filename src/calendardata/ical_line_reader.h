#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace perchlight {

// The lines of an iCalendar text, the one way every reader of these files
// splits and unfolds them, so that a rule of line ends or folds is kept in
// one place:
// - a physical line ends at a line feed; a carriage return right before it,
//   or as the text's very last byte, belongs to its ending;
// - a physical line that begins with a blank (space or tab) continues the
//   content line before it, a fold whose first blank is not text; the
//   text's first line continues nothing.
// What a reader doubts (a carriage return anywhere else, a cut-off last
// line, a fold where it matters, a NUL byte) this tells and never refuses:
// each reader keeps its own rule. Views into the text, which must outlive
// them; nothing is copied but a folded line, into one buffer reused from
// line to line. Pure; one reader per thread.

// One physical line: `begin` to `end` in the text, its ending included.
struct IcalPhysicalLine {
    std::string_view content;  // without its ending
    std::string_view ending;  // "\r\n", "\n", "\r" (ending the text) or "" (a cut-off last line)
    std::size_t begin = 0;
    std::size_t end = 0;

    // Whether a line feed ends it; not so for the text's cut-off last line.
    bool isEnded() const { return !ending.empty() && ending.back() == '\n'; }
    // Whether it continues the content line before it (unless it is the text's first).
    bool isFold() const { return !content.empty() && (content.front() == ' ' || content.front() == '\t'); }
    // Whether a carriage return stands in it that is not part of a line ending.
    bool hasStrayCarriageReturn() const { return std::memchr(content.data(), '\r', content.size()) != nullptr; }
};

// The physical line that starts at `at` (before the end of the text).
inline IcalPhysicalLine icalPhysicalLineAt(std::string_view text, std::size_t at) {
    const char* const data = text.data();
    const auto* feed = static_cast<const char*>(std::memchr(data + at, '\n', text.size() - at));
    const std::size_t end = feed ? static_cast<std::size_t>(feed - data) + 1 : text.size();
    std::size_t contentEnd = feed ? end - 1 : end;
    if (contentEnd > at && data[contentEnd - 1] == '\r') --contentEnd;
    return {std::string_view(data + at, contentEnd - at), std::string_view(data + contentEnd, end - contentEnd), at,
            end};
}

// Whether a carriage return stands anywhere but in a line ending.
bool icalHasStrayCarriageReturn(std::string_view text);

// The content lines of a text in order, each its first physical line and
// the folds after it. Use: `for (IcalLineReader lines(text); lines.next();)`.
class IcalLineReader {
public:
    explicit IcalLineReader(std::string_view text) : text_(text) {}

    // Moves to the next content line; false at the end of the text.
    bool next() {
        if (position_ >= text_.size()) return false;
        first_ = icalPhysicalLineAt(text_, position_);
        folds_ = 0;
        lastBegin_ = first_.begin;
        position_ = first_.end;
        if (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) takeFolds();
        unfolded_ = false;
        return true;
    }

    // The current line's first physical line, and its last (the same unless folded).
    const IcalPhysicalLine& first() const { return first_; }
    IcalPhysicalLine last() const { return folds_ == 0 ? first_ : icalPhysicalLineAt(text_, lastBegin_); }
    // Where its physical lines start and end in the text, endings included.
    std::size_t begin() const { return first_.begin; }
    std::size_t end() const { return position_; }
    std::size_t folds() const { return folds_; }
    bool isFolded() const { return folds_ != 0; }
    // Whether a line feed ends it; not so for the text's cut-off last line.
    bool isEnded() const { return text_[position_ - 1] == '\n'; }
    // Whether any of its physical lines holds a carriage return not in its ending.
    bool hasStrayCarriageReturn() const {
        return first_.hasStrayCarriageReturn() || (folds_ != 0 && foldHasStrayCarriageReturn());
    }
    // Its text unfolded: the first line's content when it is not folded, else
    // a buffer that the next call of `next` reuses.
    std::string_view text() { return folds_ == 0 ? first_.content : unfolded(); }

private:
    void takeFolds();
    bool foldHasStrayCarriageReturn() const;
    std::string_view unfolded();

    std::string_view text_;
    std::size_t position_ = 0;  // the end of the current line
    IcalPhysicalLine first_;
    std::size_t lastBegin_ = 0;
    std::size_t folds_ = 0;
    bool unfolded_ = false;
    std::string unfolding_;
};

}  // namespace perchlight
