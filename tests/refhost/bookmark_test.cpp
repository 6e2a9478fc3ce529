// Bookmarks taken at stops resume to the same output: on the same document
// after reading on, and on another document over the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents.h"
#include "kq/document.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "recording_sink.h"
#include "segments.h"

namespace kqtest {
namespace {

// A straight read that stops at every break gives the segments and one bookmark per stop, and each
// bookmark is then resumed as an object, without going through bytes. The segments after the stop
// are the expected result both times: first on the document that has already read past the
// bookmark, then on a new document with its own file and sink.
const kq::Module& module() {
    static const kq::Module m;
    return m;
}

class BookmarkTest : public ::testing::TestWithParam<NamedDocument> {};

TEST_P(BookmarkTest, ResumingAStopRepeatsTheReadsThatFollowedIt) {
    const std::string& bytes = GetParam().bytes;
    kq::MemoryFile file(bytes.data(), bytes.size());
    file.set_max_read(3); // resumes then cross many buffer refills
    RecordingSink sink;
    sink.stopAtBreaks = true;
    kq::Document doc(module(), file, sink);
    std::vector<kq::Bookmark> marks;
    const std::vector<Segment> segments = read_segments(doc, sink, &marks);
    // The last read ends without a stop and so has no bookmark.
    ASSERT_EQ(marks.size() + 1, segments.size());

    for (std::size_t k = 0; k < marks.size(); ++k) {
        const std::vector<Segment> expected(segments.begin() + long(k) + 1, segments.end());
        // From the second round on, the document comes from the end of the previous resumed read,
        // so resume has to move it back.
        doc.resume(marks[k]);
        EXPECT_EQ(read_segments(doc, sink), expected) << "same document, bookmark " << k;

        // No read limit is set here, so the bookmark also has to work with a different read size.
        kq::MemoryFile other(bytes.data(), bytes.size());
        RecordingSink otherSink;
        otherSink.stopAtBreaks = true;
        kq::Document fresh(module(), other, otherSink);
        fresh.resume(marks[k]);
        EXPECT_EQ(read_segments(fresh, otherSink), expected) << "other document, bookmark " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, BookmarkTest, ::testing::ValuesIn(test_documents()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Bookmark, TheParagraphsDocumentHasStopsToResume) {
    // Guards the table above against documents that never stop.
    const std::string& bytes = test_documents()[1].bytes;
    kq::MemoryFile file(bytes.data(), bytes.size());
    RecordingSink sink;
    sink.stopAtBreaks = true;
    kq::Document doc(module(), file, sink);
    std::vector<kq::Bookmark> marks;
    read_segments(doc, sink, &marks);
    // Checked before marks[0] is used, though EXPECT does not stop the test when it fails.
    EXPECT_GE(marks.size(), 8u);
    EXPECT_FALSE(marks[0].empty());
    EXPECT_TRUE(kq::Bookmark().empty());
    EXPECT_THROW(doc.resume(kq::Bookmark()), std::invalid_argument);
}

} // namespace
} // namespace kqtest
