/* The output routines a host installs with VwSetSoRtn, by routine id.
 * Every call ends with the two host values user1 and user2 (VwSetUser);
 * the arguments before them are listed here. */
#ifndef KQ_OUTPUT_ROUTINES_H
#define KQ_OUTPUT_ROUTINES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The output routines the module calls, each written once:
 * X(ID, id, Name, tag, parameters before user1 and user2), where tag is the
 * routine's word in a one-line-per-call trace (twconv's raw format).
 * Expanded below into the routine ids, the routines' types (Name##Fn) and
 * SoRoutineSet; hosts expand it for their own tables of routines. */
#define KQ_OUTPUT_ROUTINES(X)                                                                    \
    /* a document byte 0..255 as a character */                                                  \
    X(SO_PUTCHAR, 1, SoPutChar, "char", uint16_t ch)                                             \
    /* 1 tab (0x09), 3 hard space (0x16), 4 page (PAGE), 6 (0x00) */                             \
    X(SO_PUTSPECIALCHAR, 2, SoPutSpecialChar, "special", int32_t code)                           \
    /* one tab stop of the list between selectors 21 and 23 */                                   \
    X(SO_PUTTABSTOP, 4, SoPutTabStop, "tabstop", const SoTabStop* stop)                          \
    /* 1 within the text ((uint16_t)result == 1 stops the read), 2 end */                        \
    X(SO_PUTBREAK, 5, SoPutBreak, "break", int32_t kind, int32_t zero)                           \
    /* made only by VwStreamSection */                                                           \
    X(SO_PUTSECTION, 18, SoPutSection, "section", int32_t a, int32_t b, int32_t c)               \
    /* type size */                                                                              \
    X(SO_PUTFONTSIZE, 31, SoPutFontSize, "fontsize", uint16_t size)                              \
    /* (3, spacing * lineHeight / 120, 0, 0) */                                                  \
    X(SO_PUTSPACING, 33, SoPutSpacing, "spacing",                                                \
      int32_t three, uint32_t value, int32_t zero1, int32_t zero2)                               \
    /* selector and three values, below */                                                       \
    X(SO_PUTFORMAT, 141, SoPutFormat, "format", int32_t selector, int32_t a, int32_t b, int32_t c)

enum SoRoutineId {
#define KQ_ROUTINE_ID(ID, id, Name, ...) ID = id,
    KQ_OUTPUT_ROUTINES(KQ_ROUTINE_ID)
#undef KQ_ROUTINE_ID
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
    SO_SPECIAL_HARD_SPACE = 3, /* the byte 0x16: a space that does not break */
    SO_SPECIAL_0x16 = SO_SPECIAL_HARD_SPACE, /* its earlier name, kept for hosts that use it */
    SO_SPECIAL_PAGE = 4,
    SO_SPECIAL_NUL = 6
};

enum SoBreakKind {
    SO_BREAK_TEXT = 1,
    SO_BREAK_END = 2
};

/* Paragraph alignments: SO_FORMAT_ALIGNMENT's code. */
enum SoAlignment {
    SO_ALIGN_LEFT = 1,
    SO_ALIGN_RIGHT = 2,
    SO_ALIGN_CENTER = 3,
    SO_ALIGN_JUSTIFY = 4
};

/* Tab-stop kinds: SoTabStop.kind, by the ruler's marker of the stop. The
 * names are how the reference host shows them (twconv's HTML and JSON). */
enum SoTabStopKind {
    SO_TAB_LEFT = 1,   /* '+' */
    SO_TAB_RIGHT = 2,  /* '<' */
    SO_TAB_CENTER = 3, /* '!' */
    SO_TAB_DECIMAL = 4 /* ',' or '.': aligned on that character */
};

/* What SoPutTabStop receives; valid only during the call. */
typedef struct SoTabStop {
    int32_t kind;          /* SoTabStopKind */
    int32_t alignChar;     /* 44 or 46 for SO_TAB_DECIMAL, else 0 */
    int32_t zero;          /* always 0 */
    int32_t position;      /* twips */
} SoTabStop;

#define KQ_ROUTINE_TYPE(ID, id, Name, tag, ...) typedef int32_t (*Name##Fn)(__VA_ARGS__, void* user1, void* user2);
KQ_OUTPUT_ROUTINES(KQ_ROUTINE_TYPE)
#undef KQ_ROUTINE_TYPE

/* One routine of each type, a field named as the routine: a host's set of
 * routines, installed by expanding the list (SoRoutineSet.Name for ID). */
typedef struct SoRoutineSet {
#define KQ_ROUTINE_FIELD(ID, id, Name, ...) Name##Fn Name;
    KQ_OUTPUT_ROUTINES(KQ_ROUTINE_FIELD)
#undef KQ_ROUTINE_FIELD
} SoRoutineSet;

#ifdef __cplusplus
}
#endif

#endif
