// TwProc: everything the module keeps about one open document apart from its
// input stream. TwSave, the leading 1096 bytes, is the whole decoding state:
// a host that copies it and later puts the copy back (then VwStreamSeek)
// returns the document to the copy's reading position. What follows TwSave
// is the host's set-up and survives such a restore.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/format.h"
#include "host/filter_entry.h"
#include "host/output_routines.h"

constexpr int kTabEntries = 64;    // 32 pairs (position, marker byte)
constexpr int kMaxTabStops = 30;   // pairs 0..29
constexpr int kFirstLinePair = 30; // tabs[60], tabs[61]

struct TwSave {
    int32_t savedPos;  // resume offset: target of VwStreamSeek and of interpret layout's last seek
    uint8_t attr2On;   // character attributes that are on, 1 or 0
    uint8_t attr12On;
    uint8_t attr4On;
    uint8_t attr11On;
    uint8_t attr10On;
    uint8_t attr8On;
    int16_t layoutNo;    // layout in force: the layout number itself, in every window
    int32_t leftIndent;  // twips; a margin in ruler column 0 gives -144
    int32_t rightEdge;   // twips from the left edge; reported as 12240 - rightEdge
    int16_t justifyOn;   // 1 while the layout in force justifies
    uint8_t alignment;   // 1 left or 4 justified
    uint16_t fontSize;   // last type size the document set
    uint32_t lineHeight; // twips
    uint32_t spacing;    // 1/120 of the line height; 120 is single spacing
    uint8_t firstRead;   // 1 until the first read has built the layout index
    const char* keywords;              // TwInit: every marker is compared through it
    int32_t layoutOffsets[tw::kLayoutSlots]; // offset just after a definition's tag; 0 = none
    int32_t windowStarts[tw::kWindowCount]; // where each window's table entries are scanned from
    int16_t windowBase;                  // first layout number of the window held
    int16_t tabs[kTabEntries];           // pairs 0..29 stops then (-1,-1); pair 30 first line
    uint8_t reserved[TW_SAVE_SIZE - 998]; // zero from VwAllocProc on, never written
};
static_assert(offsetof(TwSave, tabs) + sizeof(int16_t) * kTabEntries == 998,
              "TwSave fields end where its reserved bytes begin");
static_assert(sizeof(TwSave) == TW_SAVE_SIZE, "TwSave is exactly what VwGetInfo type 2 reports");
static_assert(offsetof(TwSave, keywords) == TW_SAVE_KEYWORDS_OFFSET
                  && sizeof(TwSave::keywords) == TW_SAVE_KEYWORDS_SIZE,
              "hosts leave the keyword address out of a saved state by these figures");

// Slots of the routine table: ids 1..118 -> 0..117, ids 121..148 -> 118..145.
constexpr int routine_slot(unsigned id) {
    return id >= 1 && id <= 118 ? static_cast<int>(id) - 1
         : id >= 121 && id <= 148 ? static_cast<int>(id) - 3
         : -1;
}

struct TwProc {
    TwSave save;
    void* soRtnTable[SO_ROUTINE_COUNT]; // host routines, or SODummy
    void* user1;                        // passed back, next to last, with every output call
    void* user2;                        // passed back last
    void* nativeHandle;                 // host memory handle of this record
};
static_assert(offsetof(TwProc, soRtnTable) == TW_SAVE_SIZE, "the routine table follows TwSave");
