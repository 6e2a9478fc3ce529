// A document read on through the reference host, stopping at every break:
// the calls of each read, and the bookmark taken after each stop.
#pragma once

#include <string>
#include <vector>

#include "kq/document.h"
#include "recording_sink.h"

namespace kqtest {

using Segment = std::vector<std::string>;

// The calls of each read from here to the end (at most a million reads);
// with `marks`, the bookmark after each stop.
inline std::vector<Segment> read_segments(kq::Document& doc, RecordingSink& sink,
                                          std::vector<kq::Bookmark>* marks = nullptr) {
    std::vector<Segment> segments;
    for (int reads = 0; reads < 1000000; ++reads) {
        sink.calls.clear();
        kq::ReadEnd end = doc.read();
        segments.push_back(sink.calls);
        if (end != kq::ReadEnd::Stopped) break;
        if (marks != nullptr) marks->push_back(doc.bookmark());
    }
    return segments;
}

} // namespace kqtest
