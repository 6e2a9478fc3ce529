/*
 * Builds a document of an exact size from a seed, holding one block of text in memory at a time.
 * The size of the layout table at the end is worked out first, and what remains is the text body.
 * Randomly chosen blocks are composed in a buffer and written while they fit, then a closing
 * paragraph fills the gap to the byte and the table follows. All choices come from one random
 * stream, so adding, removing or reordering a draw changes the documents that existing seeds give.
 */
#include "twgen/generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "twgen/layouts.h"
#include "twgen/prose.h"
#include "twgen/rng.h"
#include "twgen/tw_writer.h"

namespace twgen {

namespace {

constexpr int kWindowSize = 200;
constexpr int kWindows = 5;
constexpr size_t kMinClosing = kParagraphEnd.size() + 1; // one letter and the paragraph end

enum class Block { prose, heading, list, table, dots, layout, blank };

// A rule under a table's header: box-drawing bytes of code page 437.
constexpr std::string_view kRule = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                                   "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                                   "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

// Numbering starts at 1, so window 0 has 199 layouts and the later ones up to 200: 199 is in
// window 0, 200 in window 1 and 996 in window 4.
int window_of(int n) { return n <= 199 ? 0 : n / kWindowSize; }

// A count of zero or less means that the document size decides.
int layout_count(const GenOptions& o) {
    return o.layouts > 0 ? std::min(o.layouts, kMaxLayoutNumber) : default_layout_count(o.size);
}

std::vector<GeneratedLayout> make_layouts(uint64_t seed, int count) {
    std::vector<GeneratedLayout> layouts;
    layouts.reserve(static_cast<size_t>(count));
    // Layout n lands at index n - 1, which layout() relies on.
    for (int n = 1; n <= count; ++n) layouts.push_back(generated_layout(seed, n));
    return layouts;
}

// The body is sized from this sum before the table is written, so layout_entry_size() must agree
// to the byte with what layout_entry() writes; otherwise the document misses its size.
uint64_t trailer_size(const std::vector<GeneratedLayout>& layouts) {
    uint64_t size = kBodyEnd.size() + 1; // and the end-of-file mark
    for (const GeneratedLayout& g : layouts) size += layout_entry_size(g.def);
    return size;
}

// The writer appends to block_, and some methods also push bytes there directly, so both must stay
// in output order. The order of the members matters: rng_ is built before prose_ and block_ before
// w_, because the later one is constructed from the earlier.
class Generator {
public:
    explicit Generator(const GenOptions& o)
        : options_(o), rng_(o.seed), prose_(rng_, o.mix.accents),
          layouts_(make_layouts(o.seed, layout_count(o))), w_(block_) {
        typeSize_ = layouts_[0].typeSize;
        stats_.layouts = static_cast<int>(layouts_.size());
        // Bit 0 is set from the start because layout 1 is in force before any switch line.
        stats_.windowsUsed = 1;
    }

    GenStats run(ByteSink& sink) {
        const uint64_t trailer = trailer_size(layouts_);
        // A size too small for the table still leaves four bytes of body, which gives the smallest
        // document.
        const uint64_t body = std::max<uint64_t>(options_.size > trailer ? options_.size - trailer : 0,
                                                 kMinClosing);
        uint64_t written = 0;
        for (;;) {
            block_.clear();
            pending_ = {};
            // Every kind of block ends with a line end, so the next one begins a line, as dot
            // commands and switch lines require.
            compose(choose_block());
            // A block is taken only if the closing paragraph's four bytes still fit after it. With
            // a body of 1000 and 900 written, a block of 97 is dropped, since 900 + 97 + 4 is
            // 1001, and closing() fills the 100 bytes left.
            if (written + block_.size() + kMinClosing > body) break;
            sink.write(block_);
            written += block_.size();
            // Counted only now, so the switches of the dropped block do not enter the statistics.
            stats_.switchLines += pending_.switchLines;
            stats_.windowsUsed |= pending_.windowsUsed;
        }
        block_.clear();
        closing(static_cast<size_t>(body - written));
        sink.write(block_);
        written += block_.size();

        block_.clear();
        w_.body_end();
        for (const GeneratedLayout& g : layouts_) w_.layout_entry(g.def);
        w_.end_of_file();
        sink.write(block_);
        stats_.bytes = written + block_.size();
        return stats_;
    }

private:
    struct Pending {
        uint64_t switchLines = 0;
        unsigned windowsUsed = 0;
    };

    Block choose_block() {
        const Mix& m = options_.mix;
        const std::array<std::pair<unsigned, Block>, 7> weights = {{
            {m.prose, Block::prose}, {m.heading, Block::heading}, {m.list, Block::list},
            {m.table, Block::table}, {m.dots, Block::dots}, {m.layout, Block::layout},
            {m.blank, Block::blank},
        }};
        unsigned total = 0;
        for (const auto& [weight, kind] : weights) total += weight;
        if (total == 0) return Block::prose;
        // A weighted draw: r walks down the list, losing each weight it passes. With weights 3 and
        // 1, r of 0 to 2 takes the first kind; r = 3 becomes 0 and takes the second. A weight of 0
        // can never be taken.
        unsigned r = rng_.below(total);
        for (const auto& [weight, kind] : weights) {
            if (r < weight) return kind;
            r -= weight;
        }
        return Block::prose;
    }

    void compose(Block kind) {
        switch (kind) {
        case Block::prose: paragraph(rng_.between(2, 7), rng_.percent(20)); break;
        case Block::heading: heading(); break;
        case Block::list: list(); break;
        case Block::table: table(); break;
        case Block::dots: dots(); break;
        case Block::layout: layout_block(); break;
        case Block::blank: w_.line_end(); break;
        }
    }

    // --- layouts -----------------------------------------------------------

    const GeneratedLayout& layout(int n) const { return layouts_[static_cast<size_t>(n - 1)]; }

    bool window_has_layouts(int k) const {
        // Window k has layouts once its first number exists: one layout is enough for window 0,
        // 200 for window 1 and 800 for window 4.
        return static_cast<int>(layouts_.size()) >= std::max(1, k * kWindowSize);
    }

    // A layout of the role in the current window, or 0 when it has none.
    int pick_layout(LayoutRole role) {
        const int lo = std::max(1, window_ * kWindowSize);
        const int hi = std::min(static_cast<int>(layouts_.size()), window_ * kWindowSize + kWindowSize - 1);
        if (hi < lo) return 0;
        const int span = hi - lo + 1;
        // Starts at a random number and takes the first layout of the role from there, wrapping
        // round within the window. With 1 to 24 and a start of 20, the search visits 20 to 24 and
        // then 1 to 19, so a layout of the role is found if there is one.
        const int start = rng_.between(lo, hi);
        for (int i = 0; i < span; ++i) {
            int n = lo + (start - lo + i) % span;
            if (layout(n).role == role) return n;
        }
        return 0;
    }

    // Switches must go through here: typeSize_ has to follow the layout in force, because headings
    // and enlarged words return to that size afterwards.
    void switch_to(int n) {
        w_.layout_switch(n, rng_.percent(15) ? SwitchKeyword::twfmt : SwitchKeyword::layout);
        typeSize_ = layout(n).typeSize;
        ++pending_.switchLines;
        pending_.windowsUsed |= 1u << window_of(n);
    }

    // Now and then the text moves on to the next window that has layouts.
    void maybe_cross_window() {
        if (!rng_.percent(options_.mix.cross)) return;
        for (int step = 1; step < kWindows; ++step) {
            // Tries the other four windows in turn and wraps to 0. With 250 layouts, a text in
            // window 1 passes over 2, 3 and 4 and returns to window 0.
            int k = (window_ + step) % kWindows;
            if (window_has_layouts(k)) {
                window_ = k;
                int n = pick_layout(LayoutRole::body);
                // No switch line is written here; the caller does that. If the new window has no
                // body layout, body_ keeps pointing into the old one.
                if (n != 0) body_ = n;
                return;
            }
        }
    }

    void back_to_body() {
        switch_to(body_);
        paragraph(rng_.between(1, 3), false);
    }

    // --- text --------------------------------------------------------------

    // Words laid out in lines of about `width` columns; unless `runs` is
    // false, a run of words under an attribute now and then.
    class Line {
    public:
        // Callers pass false for runs where the text is already bold, as in a heading: attribute
        // bytes toggle, so a bold run inside would switch the bold off.
        Line(Generator& g, int width, bool runs = true) : g_(g), width_(width), runs_(runs) {}

        void word(std::string_view text, char punctuation, bool capital) {
            // Punctuation counts with its word, so the two are never split over a line end.
            const size_t length = text.size() + (punctuation != 0 ? 1 : 0);
            if (column_ > 0) separator(length);
            // Opened after the separator, so the space before the first word stays outside the
            // run.
            if (runs_ && run_ == 0 && !text.empty() && g_.rng_.percent(g_.options_.mix.attributes)) {
                attribute_ = g_.rng_.pick(kRunAttributes);
                run_ = g_.rng_.between(1, 3);
                g_.w_.attribute(attribute_);
            }
            // Checked after a run may have opened, so a size change never falls inside one. With
            // an attribute weight of 0 there are none.
            const bool bigger = run_ == 0 && g_.options_.mix.attributes > 0 && g_.rng_.below(400) == 0;
            if (bigger) g_.w_.font_size(g_.typeSize_ + 4);
            write_word(text, capital);
            if (bigger) g_.w_.font_size(g_.typeSize_);
            // The same byte switches the attribute on and off, so it is written again after the
            // last word of the run.
            if (run_ > 0 && --run_ == 0) g_.w_.attribute(attribute_);
            if (punctuation != 0) g_.block_.push_back(punctuation);
            column_ += length;
        }

        // Closes a run still open, except now and then: the paragraph end
        // switches it off.
        void end() {
            if (run_ > 0 && g_.rng_.percent(90)) g_.w_.attribute(attribute_);
            run_ = 0;
        }

    private:
        // Repeated entries make an attribute likelier: bold holds three of the nine places and
        // italic two.
        static constexpr Attribute kRunAttributes[] = {
            Attribute::bold, Attribute::bold, Attribute::bold, Attribute::italic, Attribute::italic,
            Attribute::underline, Attribute::superscript, Attribute::subscript, Attribute::strikethrough,
        };

        void separator(size_t length) {
            // At column 55 with a width of 60, a word of 4 just fits (55 + 1 + 4) and one of 5
            // moves to the next line. A word wider than the line is not broken.
            if (column_ + 1 + length > static_cast<size_t>(width_)) {
                g_.w_.line_end();
                column_ = 0;
                return;
            }
            // About one gap in 300 gets a special space byte instead. This is tied to the
            // attribute weight so that the plain mix stays free of the control byte 0x16.
            const bool odd = g_.options_.mix.attributes > 0 && g_.rng_.below(300) == 0;
            g_.block_.push_back(odd ? (g_.rng_.percent(50) ? '\x16' : '\xFF') : ' ');
            ++column_;
        }

        void write_word(std::string_view text, bool capital) {
            // Only ASCII letters are raised; a word that starts with an accented byte goes out as
            // it is.
            if (capital && !text.empty() && text[0] >= 'a' && text[0] <= 'z') {
                g_.block_.push_back(static_cast<char>(text[0] - 'a' + 'A'));
                g_.w_.bytes(text.substr(1));
            } else {
                g_.w_.bytes(text);
            }
        }

        Generator& g_;
        int width_;
        bool runs_;
        size_t column_ = 0;
        int run_ = 0;
        Attribute attribute_ = Attribute::bold;
    };

    void sentences(Line& line, int count) {
        for (int i = 0; i < count; ++i) {
            prose_.sentence(words_);
            for (size_t k = 0; k < words_.size(); ++k)
                line.word(words_[k].text, words_[k].punctuation, k == 0);
        }
    }

    void paragraph(int count, bool indentFirst) {
        // These spaces are not counted in the line's columns, so the first line can run five
        // columns past the chosen width.
        if (indentFirst) w_.bytes("     ");
        Line line(*this, rng_.between(60, 76));
        sentences(line, count);
        line.end();
        w_.paragraph_end();
    }

    void heading() {
        w_.line_end();
        const bool sized = rng_.percent(70);
        const bool prefixed = rng_.percent(25);
        // The prefixed flag is drawn once and used for both size changes, so a heading opens and
        // closes with the same form of the command.
        if (sized) w_.font_size(typeSize_ + rng_.pick({2, 4, 6}), prefixed);
        w_.attribute(Attribute::bold);
        if (rng_.percent(40)) {
            char number[16];
            std::snprintf(number, sizeof number, "%d. ", ++headingNumber_);
            w_.bytes(number);
        }
        prose_.title(words_);
        // The width of 200 is meant to keep a title on one line.
        Line line(*this, 200, false);
        // Title case: the first word and every word of four letters or more.
        for (size_t k = 0; k < words_.size(); ++k)
            line.word(words_[k].text, 0, k == 0 || words_[k].text.size() >= 4);
        w_.attribute(Attribute::bold);
        if (sized) w_.font_size(typeSize_, prefixed);
        w_.paragraph_end();
    }

    void list() {
        if (rng_.percent(50)) paragraph(1, false);
        const int items = rng_.between(3, 6);
        // Zero means no list layout was chosen or found; the items then get a plain dash and no
        // switch lines.
        const int hanging = rng_.percent(60) ? pick_layout(LayoutRole::list) : 0;
        if (hanging != 0) switch_to(hanging);
        for (int i = 1; i <= items; ++i) {
            if (hanging != 0) {
                char number[16];
                std::snprintf(number, sizeof number, "%d.", i);
                // Number, tab, then indent at the tab: later lines of the item hang under its text
                // instead of its number.
                w_.bytes(number).tab().indent_at_tab();
            } else {
                w_.bytes("   - ");
            }
            Line line(*this, 66);
            sentences(line, rng_.between(1, 2));
            line.end();
            w_.paragraph_end();
        }
        if (hanging != 0) back_to_body();
    }

    void cell(char marker) {
        char text[24];
        switch (marker) {
        case '.':
            std::snprintf(text, sizeof text, "%d.%02d", rng_.between(0, 99999), rng_.between(0, 99));
            break;
        case ',':
            std::snprintf(text, sizeof text, "%d,%02d", rng_.between(0, 9999), rng_.between(0, 99));
            break;
        case '<':
            std::snprintf(text, sizeof text, "%d", rng_.between(0, 5000));
            break;
        default: {
            std::string_view noun = prose_.noun();
            // The word goes out directly and is cut to ten bytes, so this case returns before the
            // shared write of the number buffer.
            w_.bytes(noun.substr(0, std::min<size_t>(noun.size(), 10)));
            return;
        }
        }
        w_.bytes(text);
    }

    void table() {
        maybe_cross_window();
        const int n = pick_layout(LayoutRole::table);
        if (n != 0) switch_to(n);
        // Without a table layout, three plain columns are set on whatever tab stops are in force.
        const std::string markers = n != 0 ? layout(n).tabMarkers : "+++";
        const int rows = rng_.between(3, 10);
        // Row 0 is the header, so the table has rows + 1 lines of cells.
        for (int row = 0; row <= rows; ++row) {
            const bool header = row == 0;
            if (header) w_.attribute(Attribute::bold);
            for (size_t col = 0; col < markers.size(); ++col) {
                w_.tab();
                if (header) {
                    std::string_view noun = prose_.noun();
                    w_.bytes(noun.substr(0, std::min<size_t>(noun.size(), 8)));
                } else if (col == 0) {
                    std::string_view place = prose_.place();
                    w_.bytes(place.substr(0, std::min<size_t>(place.size(), 12)));
                } else {
                    cell(markers[col]);
                }
            }
            if (header) w_.attribute(Attribute::bold);
            w_.paragraph_end();
            if (header && rng_.percent(30)) w_.tab().bytes(kRule).paragraph_end();
        }
        if (n != 0) back_to_body();
    }

    void dots() {
        static constexpr const char* kThreeDot[] = {"DRAFT %02d", "COPY %03d", "REV %04d", "FILE %03d"};
        static constexpr const char* kPage[] = {"..PAGE", "..PAGE", "..PAGE", "..page", "..Page"};
        static constexpr char kPlacement[] = {'L', 'R', 'C', 'C', 'A', 'M', 'l', 'c'};
        char line[32];
        // Two draws in five give a page line, two a header or footer, and one a three-dot line.
        switch (rng_.below(5)) {
        case 0:
        case 1:
            w_.bytes(rng_.pick(kPage)).line_end();
            break;
        case 2:
        case 3: {
            const bool head = rng_.percent(50);
            // Gives lines such as "..HEAD1OC"; the title written next, up to its paragraph end, is
            // the header's or footer's text.
            std::snprintf(line, sizeof line, "..%s%d%c%c", head ? "HEAD" : "FOOT", rng_.between(1, 2),
                          rng_.percent(50) ? 'E' : 'O', rng_.pick(kPlacement));
            w_.bytes(line).line_end();
            prose_.title(words_);
            Line text(*this, 200, false);
            for (size_t k = 0; k < words_.size(); ++k) text.word(words_[k].text, 0, k == 0);
            w_.paragraph_end();
            break;
        }
        default:
            std::snprintf(line, sizeof line, "...");
            // The formats in kThreeDot must each take exactly one int, as they all share this
            // call: "REV %04d" with 42 gives "...REV 0042".
            std::snprintf(line + 3, sizeof line - 3, rng_.pick(kThreeDot), rng_.between(0, 99));
            w_.bytes(line).line_end();
            break;
        }
    }

    void layout_block() {
        maybe_cross_window();
        if (rng_.percent(25)) {
            const int quote = pick_layout(LayoutRole::quote);
            if (quote != 0) {
                // A quotation is a detour: body_ is left alone, so back_to_body() can return to
                // it. The path below changes body_ for the blocks that follow.
                switch_to(quote);
                paragraph(rng_.between(1, 3), false);
                back_to_body();
                return;
            }
        }
        const int n = pick_layout(LayoutRole::body);
        if (n == 0) {
            paragraph(rng_.between(2, 5), false);
            return;
        }
        body_ = n;
        switch_to(n);
        paragraph(rng_.between(2, 5), false);
    }

    // The last paragraph: plain words filling exactly `size` bytes.
    void closing(size_t size) {
        // run() passes at least kMinClosing, so this is 1 or more and cannot wrap below zero.
        const size_t text = size - kParagraphEnd.size();
        size_t column = 0;
        while (block_.size() < text) {
            std::string_view word = prose_.noun();
            if (!block_.empty()) {
                if (column + 1 + word.size() > 72) {
                    w_.line_end();
                    column = 0;
                } else {
                    block_.push_back(' ');
                    ++column;
                }
            }
            w_.bytes(word);
            column += word.size();
        }
        // The loop overshoots by up to a word, and this cuts the text to length. The cut can leave
        // a space or half a line end last, so those are trimmed and replaced by dots: "word" plus
        // a lone carriage return becomes "word.".
        block_.resize(text);
        // Never end on a line end or a space; a run of dots cannot begin a
        // line here, since a word always stands before it.
        while (!block_.empty() && (block_.back() == ' ' || block_.back() == '\r' || block_.back() == '\n'))
            block_.pop_back();
        block_.resize(text, '.');
        w_.paragraph_end();
    }

    const GenOptions& options_;
    Rng rng_;
    Prose prose_;
    std::vector<GeneratedLayout> layouts_;
    std::string block_;
    TwWriter w_;
    std::vector<Word> words_;
    GenStats stats_;
    Pending pending_;
    int window_ = 0;   // window of the layouts the text uses now
    int body_ = 1;     // body layout to return to after a table, list or quotation
    int typeSize_ = 12; // type size of the layout in force
    int headingNumber_ = 0;
};

} // namespace

GenOptions generator_options(uint64_t size, uint64_t seed, std::string_view mix, int layouts) {
    GenOptions o;
    o.size = size;
    o.seed = seed;
    o.mix = parse_mix(mix);
    o.layouts = layouts;
    return o;
}

int default_layout_count(uint64_t size) {
    // One layout per 4096 bytes, from 1 to 24: 1000 bytes give 1, 60000 give 14 and 200000 give
    // 24.
    return static_cast<int>(std::clamp<uint64_t>(size / 4096, 1, 24));
}

uint64_t minimum_size(const GenOptions& options) {
    // Builds the layouts for this seed, since the length of an entry depends on its generated
    // contents.
    return trailer_size(make_layouts(options.seed, layout_count(options))) + kMinClosing;
}

GenStats generate(const GenOptions& options, ByteSink& sink) {
    // Nothing is flushed here; with an FdSink the caller calls flush() afterwards.
    return Generator(options).run(sink);
}

} // namespace twgen
