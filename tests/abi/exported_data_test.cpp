// The exported data byte for byte, and that reading documents never changes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doc_builder.h"
#include "test_document.h"
#include "tw_module.h"

namespace kqtest {
namespace {

// Copies n raw bytes so that gtest can compare and print them; p must be readable for all n.
std::vector<uint8_t> bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Pads with zeros to the fixed entry width: "..TWFMT " is 8 characters, its trailing space
// included, and gets 2 zero bytes.
std::vector<uint8_t> keyword(const std::string& k) {
    std::vector<uint8_t> v = text(k);
    v.resize(10, 0);
    return v;
}

// Eight entries of 10 bytes give the 80 bytes compared, so the order of the keywords counts as
// well as their text.
std::vector<uint8_t> expected_tw_init() {
    std::vector<uint8_t> v;
    for (const char* k : {";MR", "LIFETREE", "..LAYOUT", "..TWFMT ", "..LYT ++", "..", "..LYT ", ";LU"}) {
        std::vector<uint8_t> e = keyword(k);
        v.insert(v.end(), e.begin(), e.end());
    }
    return v;
}

std::vector<uint8_t> expected_overlay_id() {
    std::vector<uint8_t> v(360, 0);
    // Byte 0 stays 0, so bytes 0 and 1 read 00 04. The nine letters of the name fill bytes 3 to
    // 11, and everything from byte 12 on is zero.
    v[1] = 0x04; // overlayCode 0x0400, little-endian
    v[2] = 120;
    std::memcpy(v.data() + 3, "TotalWord", 9);
    return v;
}

TEST(ExportedData, TwInitIsEightKeywordsOfTenBytes) {
    EXPECT_EQ(bytes(TwModule::get().twInit, 80), expected_tw_init());
}

TEST(ExportedData, OverlayIdIdentifiesTheFormat) {
    EXPECT_EQ(bytes(TwModule::get().overlayId, 360), expected_overlay_id());
}

TEST(ExportedData, VersionPointsToANulThenTheMarker) {
    // versionVar is the address of the exported pointer, so one dereference gives the text's
    // address.
    const char* v = *TwModule::get().versionVar;
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, ""); // read as a text from where it points, it is empty
    std::string marker = "QZV_VER=8.5.4.7.1808200001";
    std::vector<uint8_t> expected = {0};
    std::vector<uint8_t> m = text(marker);
    expected.insert(expected.end(), m.begin(), m.end());
    expected.push_back(0);
    // One NUL, the 26 characters of the marker and a closing NUL make 28 bytes.
    EXPECT_EQ(bytes(v, expected.size()), expected);
}

TEST(ExportedData, IsNeverWrittenByDecoding) {
    const TwModule& m = TwModule::get();
    const char* versionBefore = *m.versionVar;
    decode_calls(tw_document("..LAYOUT002\nText\x12x\x12\n..LYT ++\n",
                             {{1, "\\05;/50;+14;", "FJt;LD6;TS12;"}, {2, "#0A;", "RP1;"}}),
                 3);
    EXPECT_EQ(bytes(m.twInit, 80), expected_tw_init());
    EXPECT_EQ(bytes(m.overlayId, 360), expected_overlay_id());
    // Compares the pointer itself, so pointing version at another text would fail even if the
    // contents were equal.
    EXPECT_EQ(*m.versionVar, versionBefore);
}

} // namespace
} // namespace kqtest
