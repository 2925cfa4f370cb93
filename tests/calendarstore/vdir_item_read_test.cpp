// How one item's file is read: whole, whatever pieces the file system
// answers in, and with one read when it answers the size it told.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "calendarstore/vdir_folder.h"
#include "counting_file_calls.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

// Lines end in CRLF and the tests compare the whole text, so a read that altered line ends or
// dropped a byte would show.
const std::string readItemText =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:milk\r\n"
    "SUMMARY:Buy milk\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";

// Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of the
// statement, so the added text is in the file before the read that follows.
void appendTo(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

}  // namespace

TEST(VdirItemRead, IsWholeWhateverPiecesTheReadsAnswerIn) {
    struct Case {
        const char* what;
        // 0 sets no limit on a piece.
        std::size_t mostReadBytes;
        // These come on top of the reads that bring data: two interrupted reads and one that
        // succeeds make the 3 expected below.
        int interruptedReads;
        std::string grown;  // appended just before the first read, after the size was taken
        std::string fileText;
        // Compared for equality, so where it is set it is the exact number. A 1 also rules out a
        // second read made just to find the end of the file.
        int mostReads;  // 0: not checked
    };
    // The item text is 117 bytes, so the grown file has 100117, far more than one doubling of the
    // first size would hold. In pieces of 4096 bytes it takes at least 25 reads.
    const std::string beyond = std::string(100000, 'y');
    const Case cases[] = {
        {"the size it told, in one read", 0, 0, "", readItemText, 1},
        {"an empty file, in one read", 0, 0, "", "", 1},
        {"in pieces of 7 bytes", 7, 0, "", readItemText, 0},
        {"in pieces that end at the size", readItemText.size() / 2, 0, "", readItemText, 0},
        {"after interrupted reads", 0, 2, "", readItemText, 3},
        {"grown by a little after its size was taken", 0, 0, "X-MORE:1\r\n", readItemText, 0},
        {"grown by more than doubling", 0, 0, beyond, readItemText, 0},
        {"grown and in pieces", 4096, 0, beyond, readItemText, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder temporary;
        const fs::path file = fs::path(temporary.path()) / "home" / "milk.ics";
        writeText(file.string(), c.fileText);
        // Shared with the folder, so the test can still set its hooks and read its counts while
        // the folder uses it.
        auto calls = std::make_shared<CountingFileCalls>();
        calls->mostReadBytes = c.mostReadBytes;
        calls->interruptedReads = c.interruptedReads;
        if (!c.grown.empty()) {
            calls->beforeRead = [&file, &c](int call) {
                // Only the first read appends. Without this check each further read would make the
                // file grow again.
                if (call == 1) appendTo(file, c.grown);
            };
        }
        const VdirFolder folder(temporary.path(), calls);
        const auto item = folder.item("home", "milk.ics");
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->text, c.fileText + c.grown);
        if (c.mostReads > 0) {
            EXPECT_EQ(calls->reads.load(), c.mostReads);
        }
    }
}

// The size is taken at 117 bytes, well under the limit, so only the reading itself can find that
// the file has become too large.
TEST(VdirItemRead, AFileThatGrowsPastTheLimitWhileReadIsLeftOut) {
    TemporaryFolder temporary;
    const fs::path file = fs::path(temporary.path()) / "home" / "milk.ics";
    writeText(file.string(), readItemText);
    auto calls = std::make_shared<CountingFileCalls>();
    calls->beforeRead = [&file](int call) {
        // Adding the limit itself to the 117 bytes already there puts the file 117 bytes over.
        if (call == 1) appendTo(file, std::string(VdirFolder::itemSizeLimit, 'x'));
    };
    const VdirFolder folder(temporary.path(), calls);
    EXPECT_FALSE(folder.item("home", "milk.ics").has_value());
    // Read again at its new size, it is over the limit before any read.
    calls->beforeRead = nullptr;
    // Drops the first attempt's reads, so the 0 below speaks of the second attempt alone.
    calls->resetCounts();
    EXPECT_FALSE(folder.item("home", "milk.ics").has_value());
    EXPECT_EQ(calls->reads.load(), 0);
}

// A read of many items with the stamps a listing found asks no file for its
// stamp again, and still reads whatever the file holds by then.
TEST(VdirItemRead, ItemsReadWithTheirListedStampsAreNotAskedForThemAgain) {
    struct Case {
        const char* what;
        std::string rewritten;  // the file's text after the listing; empty: as listed
        int mostReads;
    };
    const Case cases[] = {
        {"as listed, in one read", "", 1},
        {"grown since", readItemText + "X-MORE:1\r\n", 0},
        {"shrunk since", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder temporary;
        const fs::path file = fs::path(temporary.path()) / "home" / "milk.ics";
        writeText(file.string(), readItemText);
        auto calls = std::make_shared<CountingFileCalls>();
        const VdirFolder folder(temporary.path(), calls);
        const std::vector<VdirItemEntry> listed = folder.itemEntries("home");
        ASSERT_EQ(listed.size(), 1u);
        // Rewritten between the listing and the read, so the stamp handed over below is out of
        // date and its size cannot be relied on for the text.
        if (!c.rewritten.empty()) writeText(file.string(), c.rewritten);
        // The listing's own calls are dropped here, so the counts below cover only the read.
        calls->resetCounts();
        // Owns the open folder and must stay in scope while readItemsIn works with the bare
        // descriptor from get().
        const FileDescriptor collection = folder.openCollection("home");
        const std::vector<VdirFileStamp> stamps{listed[0].stamp};
        std::vector<VdirItemFile> read;
        folder.readItemsIn(
            collection.get(), {listed[0].name},
            [&read](VdirItemFile& item) {
                read.push_back(item);
                return true;
            },
            &stamps);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].text, c.rewritten.empty() ? readItemText : c.rewritten);
        // The item carries the stamp it was listed with, even where its text is newer than that
        // stamp.
        EXPECT_TRUE(read[0].stamp == listed[0].stamp);
        // No file was asked for its stamp once opened, not even one that had changed size since
        // the listing.
        EXPECT_EQ(calls->openStats.load(), 0);
        if (c.mostReads > 0) {
            EXPECT_EQ(calls->reads.load(), c.mostReads);
        }
    }
}
