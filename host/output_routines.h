/* The output routines a host installs with VwSetSoRtn, by routine id.
 * Every call ends with the two host values user1 and user2 (VwSetUser);
 * the arguments before them are listed here. */
#ifndef KQ_OUTPUT_ROUTINES_H
#define KQ_OUTPUT_ROUTINES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum SoRoutineId {
    SO_PUTCHAR = 1,        /* a document byte 0..255 as a character */
    SO_PUTSPECIALCHAR = 2, /* 1 tab (0x09), 3 (0x16), 4 page (PAGE), 6 (0x00) */
    SO_PUTTABSTOP = 4,     /* one tab stop of the list between selectors 21 and 23 */
    SO_PUTBREAK = 5,       /* 1 within the text (answer 1 stops the read), 2 end */
    SO_PUTSECTION = 18,    /* made only by VwStreamSection */
    SO_PUTFONTSIZE = 31,   /* type size */
    SO_PUTSPACING = 33,    /* (3, spacing * lineHeight / 120, 0, 0) */
    SO_PUTFORMAT = 141     /* selector and three values, below */
};

/* Routine ids that have an entry in the record's routine table. */
#define SO_ROUTINE_ID_FIRST 1u
#define SO_ROUTINE_ID_LAST 148u
#define SO_ROUTINE_COUNT 146u /* ids 1..118 and 121..148 */

/* SoPutFormat selectors. */
enum SoFormatSelector {
    SO_FORMAT_ATTRIBUTE = 8,  /* (SoAttributeCode, 1 on or 0 off, 0) */
    SO_FORMAT_ALIGNMENT = 12, /* (1 left, 2 right, 3 centre, 4 justified, 0, 0) */
    SO_FORMAT_INDENTS = 13,   /* (left, 12240 - right edge, first line), twips */
    SO_FORMAT_TABS_BEGIN = 21,
    SO_FORMAT_TABS_END = 23
};

/* Character attribute codes: the first value of SoPutFormat selector 8.
 * The names are how the reference host shows them (twconv's HTML and JSON);
 * 10 and 11 are never on together. */
enum SoAttributeCode {
    SO_ATTR_BOLD = 2,
    SO_ATTR_ITALIC = 4,
    SO_ATTR_UNDERLINE = 8,
    SO_ATTR_SUPERSCRIPT = 10,
    SO_ATTR_SUBSCRIPT = 11,
    SO_ATTR_STRIKETHROUGH = 12
};

enum SoSpecialChar {
    SO_SPECIAL_TAB = 1,
    SO_SPECIAL_0x16 = 3,
    SO_SPECIAL_PAGE = 4,
    SO_SPECIAL_NUL = 6
};

enum SoBreakKind {
    SO_BREAK_TEXT = 1,
    SO_BREAK_END = 2
};

/* What SoPutTabStop receives; valid only during the call. */
typedef struct SoTabStop {
    int32_t kind;          /* 1 '+', 2 '<', 3 '!', 4 ',' or '.' */
    int32_t alignChar;     /* 44 or 46 for kind 4, else 0 */
    int32_t zero;          /* always 0 */
    int32_t position;      /* twips */
} SoTabStop;

typedef int32_t (*SoPutCharFn)(uint16_t ch, void* user1, void* user2);
typedef int32_t (*SoPutSpecialCharFn)(int32_t code, void* user1, void* user2);
typedef int32_t (*SoPutTabStopFn)(const SoTabStop* stop, void* user1, void* user2);
/* (uint16_t)result == 1 for kind 1 stops the read. */
typedef int32_t (*SoPutBreakFn)(int32_t kind, int32_t zero, void* user1, void* user2);
typedef int32_t (*SoPutSectionFn)(int32_t a, int32_t b, int32_t c, void* user1, void* user2);
typedef int32_t (*SoPutFontSizeFn)(uint16_t size, void* user1, void* user2);
typedef int32_t (*SoPutSpacingFn)(int32_t three, uint32_t value, int32_t zero1, int32_t zero2,
                                  void* user1, void* user2);
typedef int32_t (*SoPutFormatFn)(int32_t selector, int32_t a, int32_t b, int32_t c, void* user1,
                                 void* user2);

#ifdef __cplusplus
}
#endif

#endif
