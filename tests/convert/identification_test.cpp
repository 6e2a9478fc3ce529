// Inputs identified before they are converted: other types of file are
// refused as not TotalWord documents (unless forced), documents never are;
// and every input's SHA-256, taken as it is read, whatever it is read from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "convert_helper.h"

namespace kqtest {
namespace {

// Feeds the converter byte strings that begin like other files or like documents and checks the
// status, type and error it reports, then checks the digest in the metadata and in the written
// output. foreign_files supplies the headers, many built with bytes_of because they hold NULs that
// would end a plain literal; converted runs one input in memory and keeps only the result. The
// hash tests send the same million bytes through memory, a file and a pipe.
std::string bytes_of(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes) out += char(b);
    return out;
}

// The first bytes of files of other types, as their programs write them.
struct Foreign {
    const char* what;
    std::string bytes;
    const char* typeStart; // what libmagic's description begins with
};

// PNG stays first: the record test takes element 0.
std::vector<Foreign> foreign_files() {
    const std::string padding(200, 'x');
    return {
        {"PNG", bytes_of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R', 0, 0, 0, 16,
                          0, 0, 0, 16, 8, 6, 0, 0, 0}),
         "PNG image data"},
        {"JPEG", bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}),
         "JPEG image data"},
        {"GIF", "GIF89a" + bytes_of({16, 0, 16, 0, 0x80, 0, 0}), "GIF image data"},
        {"PDF", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", "PDF document"},
        {"PostScript", "%!PS-Adobe-3.0\n%%Creator: a test\n%%EndComments\nshowpage\n", "PostScript document"},
        {"gzip", bytes_of({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "gzip compressed data"},
        {"bzip2", "BZh91AY&SY" + bytes_of({0x4E, 0xEC, 0xE8, 0x36, 0, 0, 0x02, 0x51, 0x80, 0}), "bzip2 compressed data"},
        {"xz", bytes_of({0xFD, '7', 'z', 'X', 'Z', 0, 0, 4, 0xE6, 0xD6, 0xB4, 0x46, 2, 0, 0x21, 1}), "XZ compressed data"},
        {"zip", "PK\x03\x04" + bytes_of({20, 0, 0, 0, 0, 0, 0, 0, 0x21, 0}) + std::string(12, '\0') + bytes_of({5, 0, 0, 0})
                    + "a.txt",
         "Zip archive"},
        {"ELF", bytes_of({0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x3E, 0, 1, 0, 0, 0})
                    + std::string(40, '\0'),
         "ELF 64-bit"},
        {"RTF", "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}} Hello.}\n", "Rich Text Format"},
        {"HTML", "<!DOCTYPE html>\n<html><head><title>t</title></head><body>" + padding + "</body></html>\n", "HTML document"},
        {"XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" + padding + "</root>\n", "XML"},
        {"mostly NUL", std::string(4096, '\0') + "tail", "data, mostly NUL bytes"},
    };
}

Result converted(const std::string& bytes, const Options& o = options_for(Format::Text)) {
    Result r;
    convert_bytes(bytes, o, &r);
    return r;
}

TEST(Identification, OtherTypesOfFileAreRefusedUnlessForced) {
    for (const Foreign& f : foreign_files()) {
        const Result r = converted(f.bytes);
        EXPECT_EQ(r.status, Status::NotTotalWord) << f.what;
        // rfind from position 0 finds only a match at the very start, so this is a prefix test.
        EXPECT_EQ(r.type.rfind(f.typeStart, 0), 0u) << f.what << ": " << r.type;
        // An input from memory that was given no name is called "memory" in messages.
        EXPECT_EQ(r.error, "memory: not a TotalWord document (" + r.type + ")") << f.what;
        Options forced = options_for(Format::Text);
        // With force the same bytes are converted, whatever their type.
        forced.force = true;
        EXPECT_EQ(converted(f.bytes, forced).status, Status::Ok) << f.what;
    }
    EXPECT_STREQ(kq::convert::status_name(Status::NotTotalWord), "not-totalword");
}

TEST(Identification, DocumentsAreNeverRefused) {
    std::string controls;
    for (int b = 0; b < 0x20; ++b) controls += char(b);
    std::string samples[3];
    int i = 0;
    for (const char* name : {"letter.tw", "report.tw", "tables.tw"}) {
        std::ifstream in(sample_path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        samples[i++] = s.str();
    }
    // These stand near the edges of the check: text that begins like HTML passes when the
    // signature follows, and one NUL among 1200 letters passes where the 4096 NULs above are
    // refused.
    const struct {
        const char* what;
        std::string bytes;
    } documents[] = {
        {"the letter", samples[0]},
        {"the report", samples[1]},
        {"the tables", samples[2]},
        {"empty", ""},
        {"plain ASCII text", "Dear Sir,\r\nThank you for your letter.\r\n"},
        {"code-page text", "Caf\x82 cr\x8ame, d\x82j\x85 vu.\r\n"},
        {"every control byte", controls + "text" + controls},
        {"text that begins like HTML, with the signature", "<html>\r\n+++LIFETREE\r\n"},
        {"a NUL now and then", tw_document(std::string(600, 'a') + '\0' + std::string(600, 'b'))},
    };
    for (const auto& d : documents) {
        const Result r = converted(d.bytes);
        EXPECT_EQ(r.status, Status::Ok) << d.what << ": " << r.error;
    }
}

TEST(Identification, TheRecordSaysWhatTypeWasFound) {
    // A copy, since the vector is a temporary and a reference into it would dangle.
    const Foreign png = foreign_files()[0];
    std::string record;
    Options o = options_for(Format::Jsonl);
    const Result r = converter().convert(Input::bytes(png.bytes.data(), png.bytes.size()), Output::buffer(record), o);
    // The refusal still writes a jsonl record, and r.type is looked for in it as it stands, which
    // holds while the description has nothing JSON must escape.
    ASSERT_EQ(r.status, Status::NotTotalWord);
    EXPECT_NE(record.find("\"status\":\"not-totalword\""), std::string::npos) << record;
    EXPECT_NE(record.find(",\"type\":\"" + r.type + "\","), std::string::npos) << record;
}

// Standard SHA-256 test vectors.
constexpr const char* kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kMillionAHash = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

std::string temp_file_with(const std::string& bytes) {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char path[] = "/tmp/kq-hash-XXXXXX";
    const int fd = ::mkstemp(path);
    // EXPECT, since ASSERT returns without a value and so fits only functions that return void.
    // The caller removes the file.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
    return path;
}

Result through_pipe(const std::string& bytes, const Options& o) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // A pipe's buffer is by default far smaller than a million bytes, so writing must go on beside
    // the conversion or it would block for good. The feeder closes its end when done, which is the
    // end of the input for the reader.
    std::thread feeder([&] {
        for (std::size_t done = 0; done < bytes.size();) {
            // write may take fewer bytes than asked, so the loop goes on from done.
            const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::close(fds[1]);
    });
    std::string out;
    Result r = converter().convert(Input::fd(fds[0]), Output::buffer(out), o);
    // The feeder ends only once its writes are through, so convert has to read the pipe to its end
    // even when maxChars cuts the text.
    feeder.join();
    ::close(fds[0]);
    return r;
}

TEST(Hash, EveryInputKindGivesTheSameDigestEvenWhenTheTextIsCut) {
    const std::string million(1000000, 'a');
    const std::string path = temp_file_with(million);
    Options whole = options_for(Format::Text);
    Options cut = whole;
    // The text stops after ten characters, but the digest must still cover all million bytes.
    cut.maxChars = 10;
    for (const Options& o : {whole, cut}) {
        std::string out;
        EXPECT_EQ(converted(million, o).metadata.sha256, kMillionAHash);
        EXPECT_EQ(converter().convert(Input::path(path), Output::buffer(out), o).metadata.sha256, kMillionAHash);
        EXPECT_EQ(through_pipe(million, o).metadata.sha256, kMillionAHash);
    }
    std::remove(path.c_str());
    EXPECT_EQ(converted("").metadata.sha256, kEmptyHash);
}

TEST(Hash, MetadataAndRecordsCarryItUnlessTurnedOff) {
    Options o = options_for(Format::Json);
    Result r;
    const std::string json = convert_bytes("", o, &r);
    EXPECT_NE(json.find(",\"codepage_detected\":true,\"sha256\":\"" + std::string(kEmptyHash) + "\"}"),
              std::string::npos)
        << json;
    o.hash = false;
    const std::string unhashed = convert_bytes("", o, &r);
    EXPECT_TRUE(r.metadata.sha256.empty());
    // Turned off, the digest is null in the output and an empty string in the metadata; the key
    // itself stays.
    EXPECT_NE(unhashed.find(",\"sha256\":null}"), std::string::npos) << unhashed;
    o.format = Format::Jsonl;
    o.hash = true;
    const std::string record = convert_bytes("", o, &r);
    // The closing brace and line end are in the pattern, so the digest must be the record's last
    // field; type is null as no foreign type was found.
    EXPECT_TRUE(record.ends_with(",\"type\":null,\"sha256\":\"" + std::string(kEmptyHash) + "\"}\n")) << record;
}

} // namespace
} // namespace kqtest
