// How far the routines read: a text placed right before an unreadable page
// shows any read beyond the units the routine is meant to examine.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "hosted_fixture.h"
#include "notation.h"
#include "url_text.h"

namespace {

// Two pages, the second unreadable; units are placed to end at the boundary.
class GuardedText : public HostedMemory {
  protected:
    void SetUp() override {
        HostedMemory::SetUp();
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *map =
            mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(MAP_FAILED, map);
        base = static_cast<char *>(map);
        ASSERT_EQ(0, mprotect(base + page, page, PROT_NONE));
    }
    void TearDown() override {
        munmap(base, 2 * page);
        HostedMemory::TearDown();
    }
    // The units, without terminator, ending where the unreadable page begins.
    const WCHAR *place(const std::u16string &text) {
        WCHAR *start = reinterpret_cast<WCHAR *>(base + page) - text.size();
        std::memcpy(start, text.data(), text.size() * sizeof(WCHAR));
        return start;
    }
    size_t page = 0;
    char *base = nullptr;
};

TEST_F(GuardedText, CopyWithRoomOneReadsNoSourceUnit) {
    WCHAR out[1] = {u'q'};
    EXPECT_EQ(0, copy_joined(out, 1, place(u"")));
    EXPECT_EQ(0, out[0]);
}

// A text that is no URL is read only as far as the lookahead: 10 units and
// the one found when the lookahead is full, behind quote marks and an
// opening delimiter; or as far as a letter-spaced scheme goes, at most two
// units of whitespace between two of its units, or a JSON string's prefix.
TEST_F(GuardedText, UnrecognisedTextIsReadOnlyAsFarAsTheLookahead) {
    const char *texts[] = {"abcdefghijk",
                           "see SP",
                           "ftp:/ CR LF /abcde",
                           "http: SP x",
                           "<abcdefghijk",
                           "> SP > SP abcdefghijk",
                           ">> SP <ttp:/ SP x",
                           "\" SP",
                           "U+27E8 SP",
                           "h SP t SP t SP p SP SP SP",
                           "https SP SP : SP / SP SP SP",
                           "http: BSL / BSL x SP",
                           "http: BSL CR LF / BSL CR LF x SP"};
    for (const char *notation : texts) {
        EXPECT_EQ(nullptr, repair_url_text(place(units(notation)))) << notation;
        EXPECT_EQ(0, hosted::calls_made(hosted::Call::GlobalAlloc)) << notation;
    }
}

// The reading reads nothing past the text's NUL, however the text ends:
// inside a prefix, an indentation, quote marks, a line, after a hyphen or
// inside delimiters, or at the sentence's punctuation.
TEST_F(GuardedText, ChecksOfARecognisedTextStopAtItsEnd) {
    const char *texts[] = {"http://a/x SP h NUL",
                           "http://a/x SP http NUL",
                           "http://a/x SP https:/ NUL",
                           "http://a/x CR LF SP SP NUL",
                           "SP SP http://a/x CR LF SP NUL",
                           "SP SP http://a/x CR LF SP SP NUL",
                           "http://a/x CR LF http:/ NUL",
                           "http://a/x CR LF SP SP http:// NUL",
                           "> SP http://a/x CR LF > NUL",
                           "> SP > SP http://a/x CR LF > SP NUL",
                           "http://a/x U+2010 CR LF SP SP NUL",
                           "http://a/x U+2010 NUL",
                           "<http://a/x CR LF SP NUL",
                           "<http://a/x SP NUL",
                           "http://a/x CR LF SP SP y NUL",
                           "SP http://a/x) NUL",
                           "SP http://a/x/( NUL"};
    for (const char *notation : texts) {
        HGLOBAL block = repair_url_text(place(units(notation)));
        EXPECT_EQ(1, hosted::calls_made(hosted::Call::GlobalAlloc)) << notation;
        if (block != NULL)
            GlobalFree(block);
        EXPECT_EQ(0u, hosted::live_blocks()) << notation;
        hosted::reset_faults();
    }
}

} // namespace
