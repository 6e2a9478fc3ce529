// The stream as a host sees it through VwStreamRead, VwStreamTell and
// VwStreamSeek: the exact host file calls, in order, and where a recorded
// position takes the document back to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/tw_proc.h"
#include "doc_builder.h"
#include "host_calls.h"
#include "option_service.h"
#include "test_document.h"

namespace kqtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Calls = std::vector<std::string>;

Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Calls times(int n, const Calls& c) {
    Calls out;
    for (int i = 0; i < n; ++i) out = out + c;
    return out;
}

class StreamEntry : public ::testing::Test {
protected:
    OptionServiceGuard guard; // 2048-byte buffers
};

// Every read byte at the end of input asks the host again: the first read of
// an empty file shows each of them as GetInfo, Tell, Read.
TEST_F(StreamEntry, EmptyFileAsksTheHostAtEveryByteItReads) {
    for (bool has64 : {true, false}) {
        SCOPED_TRACE(has64 ? "64-bit host" : "32-bit host");
        TestDocument d("");
        d.file().set_has64(has64);
        const Calls end = {"GetInfo", has64 ? "Tell64=0" : "Tell=0", "Read(2048)=0"};
        const Calls seek0 = {"Seek(0)"};
        EXPECT_EQ(d.read(), -1);
        // Signature scan, index build, seek to 0, layout 1 (seek, ruler, seek back),
        // then the line-start look-ahead of eight bytes and the dot test, each
        // look-ahead followed by its seek back.
        Calls expected = end + end + seek0 + seek0 + end + seek0 + end + times(7, end) + seek0
                       + end + seek0;
        EXPECT_EQ(take_calls(d.file()), expected);
        EXPECT_THAT(d.recorder().calls,
                    ElementsAre("format 21 0 0 0", "format 23 0 0 0", "format 12 1 0 0",
                                "fontsize 0", "format 12 1 0 0", "spacing 3 240 0 0", "break 2 0"));
        // A further read: layout 1 again from offset 0, then the same look-ahead.
        d.recorder().calls.clear();
        EXPECT_EQ(d.read(), -1);
        EXPECT_EQ(take_calls(d.file()),
                  seek0 + end + seek0 + end + times(7, end) + seek0 + end + seek0);
        EXPECT_THAT(d.recorder().calls,
                    ElementsAre("fontsize 0", "format 21 0 0 0", "format 23 0 0 0",
                                "format 12 1 0 0", "spacing 3 240 0 0", "break 2 0"));
    }
}

TEST_F(StreamEntry, SmallDocumentIsReadOnceAndThenServedFromTheBuffer) {
    std::string doc = tw_document("Hi\n", {{1, "", "TS10;"}});
    auto size = std::to_string(doc.size());
    TestDocument d(doc);
    EXPECT_EQ(d.read(), 0);
    // One Read delivers everything; the index build stops at the end-of-file
    // mark, so every later seek stays inside the buffer.
    EXPECT_THAT(take_calls(d.file()), ElementsAre("GetInfo", "Tell64=0", "Read(2048)=" + size));
}

TEST_F(StreamEntry, ShortHostReadsChangeNothingButTheCalls) {
    std::string doc = tw_document("One line\x12 bold\x12\x14\r\n  Two\tlines\n..LAYOUT002\nthree\n",
                                  {{1, "\\05;/50;+14;", "FJt;LD6;TS12;"}, {2, "#0A;,20;", "TS9;RP1;"}});
    std::vector<std::string> whole = decode_calls(doc, 0);
    for (uint32_t maxRead : {1u, 3u, 7u}) EXPECT_EQ(decode_calls(doc, maxRead), whole) << maxRead;
}

// A recorded position: VwStreamTell, a copy of TwSave, later put back and
// VwStreamSeek; the next read goes on as the read after the recording did.
class Resume : public StreamEntry {
protected:
    static std::string document() {
        std::string filler;
        for (int i = 0; i < 300; ++i) filler += "filler line " + std::to_string(i) + "\n";
        return tw_document("first\x14\r\nsecond " + filler + "\x14\r\nthird\n",
                           {{1, "\\03;", "TS11;"}});
    }
};

TEST_F(Resume, SeekInsideTheBufferMakesNoHostCall) {
    TestDocument d(document());
    d.recorder().stop_at_every_break();
    EXPECT_EQ(d.read(), 0); // stops at the first paragraph end
    d.tell();
    EXPECT_EQ(d.proc()->save.savedPos, 8); // after "first", the paragraph end and its two bytes
    SavedState state = d.save();
    d.file().clear_calls();
    d.seek();
    EXPECT_THAT(take_calls(d.file()), IsEmpty());
    EXPECT_EQ(d.save(), state); // the index and everything else of TwSave untouched
}

TEST_F(Resume, SeekOutsideTheBufferMakesExactlyOneHostSeek) {
    TestDocument d(document());
    d.recorder().stop_at_every_break();
    d.read();
    d.tell();
    SavedState state = d.save();
    d.recorder().calls.clear();
    d.read(); // "second ..." up to the next paragraph end
    Calls continuation = d.recorder().calls;
    d.read_to_end();

    d.restore(state);
    d.file().clear_calls();
    d.seek();
    EXPECT_THAT(take_calls(d.file()), ElementsAre("Seek(8)"));
    d.recorder().calls.clear();
    EXPECT_EQ(d.read(), 0);
    EXPECT_EQ(d.recorder().calls, continuation);
}

TEST_F(Resume, NumberOfAThousandOrMoreMakesOnlyTheSeek) {
    TestDocument d(document());
    d.recorder().stop_at_every_break();
    d.read();
    d.tell();
    SavedState state = d.save();
    d.read_to_end(); // the buffer has moved on: offset 8 is no longer in it
    for (int16_t n : {int16_t{1000}, int16_t{1500}, int16_t{32767}}) {
        d.restore(state);
        d.proc()->save.layoutNo = n;
        SavedState before = d.save();
        d.file().clear_calls();
        EXPECT_EQ(TwModule::get().streamSeek(d.stream(), d.proc()), 0);
        EXPECT_THAT(take_calls(d.file()), ElementsAre("Seek(8)")) << n;
        EXPECT_EQ(d.save(), before) << n;
    }
}

TEST_F(Resume, NegativeNumberRebuildsWindowZeroFirst) {
    std::string doc = document();
    TestDocument d(doc);
    d.recorder().stop_at_every_break();
    d.read();
    d.tell();
    SavedState state = d.save();
    d.read_to_end();
    d.restore(state);
    d.seek(); // to offset 8 through the host: the buffer is empty now
    int32_t windowStart = d.proc()->save.windowStarts[0];
    ASSERT_EQ(windowStart, static_cast<int32_t>(doc.find("LIFETREE") + 8));
    d.proc()->save.layoutNo = -5;
    d.file().clear_calls();
    d.seek();
    std::string rest = std::to_string(doc.size() - static_cast<size_t>(windowStart));
    EXPECT_THAT(take_calls(d.file()),
                ElementsAre("Seek(" + std::to_string(windowStart) + ")", "GetInfo",
                            "Tell64=" + std::to_string(windowStart), "Read(2048)=" + rest, "Seek(8)"));
    EXPECT_EQ(d.proc()->save.windowBase, 0);
}

TEST_F(Resume, FailedHostSeekIsNotReported) {
    TestDocument d(document());
    d.recorder().stop_at_every_break();
    d.read();
    d.tell();
    SavedState state = d.save();
    d.recorder().calls.clear();
    d.read();
    Calls continuation = d.recorder().calls;
    d.read_to_end();

    d.restore(state);
    d.file().seekFault = {d.file().seekCalls + 1, false};
    d.file().clear_calls();
    EXPECT_EQ(TwModule::get().streamSeek(d.stream(), d.proc()), 0);
    EXPECT_THAT(take_calls(d.file()), ElementsAre("Seek(8)!"));
    d.recorder().calls.clear();
    d.read();
    EXPECT_EQ(d.recorder().calls, continuation);
}

// The seek back to savedPos at the end of the layout fails: the stream stays
// empty at the target, and the first byte the read decodes seeks again.
TEST_F(Resume, FailedSeekIsRepairedByTheNextRefill) {
    std::string doc = document();
    TestDocument d(doc);
    d.recorder().stop_at_every_break();
    d.read();
    d.tell();
    SavedState state = d.save();
    d.recorder().calls.clear();
    d.read();
    Calls continuation = d.recorder().calls;
    d.read_to_end();

    d.restore(state);
    d.seek();
    d.file().seekFault = {d.file().seekCalls + 2, false}; // the read's second seek
    d.file().clear_calls();
    d.recorder().calls.clear();
    EXPECT_EQ(d.read(), 0);
    EXPECT_EQ(d.recorder().calls, continuation);

    std::string layout = std::to_string(doc.find("LYT 001;MR") + 10);
    std::string rest = std::to_string(doc.size() - (doc.find("LYT 001;MR") + 10));
    std::string size = std::to_string(doc.size());
    Calls calls = take_calls(d.file());
    ASSERT_GE(calls.size(), 9u);
    EXPECT_THAT(Calls(calls.begin(), calls.begin() + 9),
                ElementsAre("Seek(" + layout + ")", "GetInfo", "Tell64=" + layout,
                            "Read(2048)=" + rest, "Seek(8)!", "GetInfo", "Tell64=" + size, "Seek64(8)",
                            "Read(2048)=2048"));
}

} // namespace
} // namespace kqtest
