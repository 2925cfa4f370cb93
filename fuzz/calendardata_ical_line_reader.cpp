// The lines every reader of calendar files splits a file into, whatever the
// bytes: they cover the file, every byte once and in order; a line's text is
// its physical lines without their endings and their folds' first blanks;
// the writer's lines are the same lines.
#include <cstdlib>
#include <string>

#include "calendardata/ical_line_reader.h"
#include "calendardata/ical_lines.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const std::string text(fuzz::text(data, size));
    const std::vector<IcalContentLine> content = icalContentLines(text);
    std::size_t covered = 0;
    std::size_t count = 0;
    bool stray = false;
    for (IcalLineReader lines(text); lines.next(); ++count) {
        if (lines.begin() != covered || lines.end() <= covered) std::abort();
        std::string unfolded;
        std::size_t folds = 0;
        for (std::size_t at = lines.begin(); at < lines.end(); ++folds) {
            const IcalPhysicalLine line = icalPhysicalLineAt(text, at);
            if (line.begin != at || line.end > lines.end()) std::abort();
            if (line.content.size() + line.ending.size() != line.end - line.begin) std::abort();
            if (folds > 0 && !line.isFold()) std::abort();
            unfolded.append(line.content.substr(folds > 0 ? 1 : 0));
            stray = stray || line.hasStrayCarriageReturn();
            at = line.end;
        }
        if (folds != lines.folds() + 1 || unfolded != lines.text()) std::abort();
        if (count >= content.size() || content[count].text != unfolded || content[count].begin != lines.begin() ||
            content[count].end != lines.end())
            std::abort();
        covered = lines.end();
    }
    if (covered != text.size() || count != content.size() || stray != icalHasStrayCarriageReturn(text)) std::abort();
    return 0;
}
