/*
 * Turns markup held in string literals into complete TotalWord documents. Each sample pairs its
 * markup with the layouts that its switch lines name, and kSamples lists the samples for both
 * public functions, so the names offered and the names accepted cannot drift apart. For a known
 * name the markup becomes the text body, and a TwWriter then appends the rest to that same string:
 * the line that ends the body, the layout table and the end-of-file mark, in that order.
 */
#include "twgen/samples.h"

#include <stdexcept>

#include "twgen/markup.h"
#include "twgen/tw_writer.h"

namespace twgen {

namespace {

// One built-in document. The layout numbers link its two halves: a switch line "..LAYOUT002" in
// the markup refers to the entry whose number is 2, which layout_entry() heads with "LYT 002;MR".
// A layout used in the text therefore needs an entry in the list, and renumbering one means
// changing both.
struct Sample {
    // Compared exactly by sample_document(), so case counts. Keep it unique, since the first match
    // wins.
    std::string_view name;
    // A raw string literal, so its line breaks and tabs are part of the markup. The text starts
    // right after the opening parenthesis, as a line break there would add an empty first line,
    // and a closing parenthesis followed at once by a double quote would end the literal early.
    std::string_view markup;
    // Written to the layout table in the order given here. These are ordinary literals, where a
    // doubled backslash stands for one, so the ruler "\\0B;/4B;" reaches the document as eight
    // characters.
    std::vector<LayoutDef> layouts;
};

// A business letter: letterhead and signature in a right-hand block, the
// addresses in the body layout, justified paragraphs with an indented first
// line.
const Sample kLetter = {
    "letter",
    R"(..LAYOUT002
{fs 14}*Greystone Paper Mill*{fs 12}¶
14 Harbour Lane¶
Port Ellery PE3 9QT¶
Telephone 0451 72 3390¶

..LAYOUT001
Mme Hélène Dubreuil¶
Papeterie Dubreuil & Fils¶
8, rue de la Poterie¶
69002 Lyon¶
France¶
                                        12 March 1991¶

Our reference |GPM/4471|¶

_Your order of 28 February_¶

Dear Madame Dubreuil,¶

..LAYOUT003
Thank you for your letter of 28 February and for your kind words about
the last consignment of *Fine Laid* writing paper. I am glad that the
cream shade suited your customers in Lyon and Besançon so well.¶
I can confirm the second order at the prices agreed in January: forty
reams of Fine Laid in the cream shade, twenty-five reams of the heavier
~Ledger Bond~, and 2,000 envelopes to match. The paper will leave the mill
on 21 March by rail to Dover, and our agent in Calais, M. Lefèvre, will see
it through the customs. You should have it in Lyon within the week.¶
You asked whether we could emboss your crest on the envelopes. We can,
but the die must be cut by hand, and our engraver, Mr Müller, will not be
free until the end of April. Should you wish to go ahead, please send us a
clean proof of the crest, `no smaller` than the finished size. The die is
charged once, at £38, and is kept at the mill for future orders.¶
Finally, a correction to our last invoice: the carriage was entered as
£62.40 instead of £26.40. A credit note for the difference of *£36.00* is
enclosed, and I apologise for the trouble.¶

..LAYOUT002
Yours sincerely,¶



Thomas Greaves¶
^Sales Manager^¶

..LAYOUT001
Enclosures:	credit note 0913¶
	price list, spring 1991¶
)",
    {
        {1, "\\0B;/4B;+05;+0A;+14;", "FJf;LD6;TS12;RP0;"},
        {2, "\\2F;/4B;", "FJf;LD6;TS12;RP0;"},
        {3, "\\0B;/4B;#05;+05;+0A;", "FJt;LD6;TS12;RP0;"},
    },
};

// An annual report: running headers and footers with placement letters, a
// draft note, page breaks, headings, a quotation, a hanging list and a table
// of figures on decimal tab stops.
const Sample kReport = {
    "report",
    R"(..HEAD1OC
Ellery Valley Water Board¶
..FOOT1EL
Annual Report 1990¶
..FOOT1OR
Annual Report 1990¶
...DRAFT 04
..LAYOUT002
{fs 18}*Annual Report 1990*{fs 14}¶
for the year ended 31 December 1990¶

Presented to the Board on 11 February 1991¶
..LAYOUT001
..PAGE
..LAYOUT002
*1. The year in brief*¶
..LAYOUT001
The year 1990 was the driest in the valley since the Board began to keep
records in 1911. Between May and September the gauge at Holm Weir measured
only 212 mm of rain, against an average of 355 mm, and the reservoir at
Caldmoor fell to 41 per cent of its capacity by the end of August. No
restrictions were placed on households, but the Board asked the mills and
the two dairies at Fenwick to cut their use by a fifth, and they did so
without complaint.¶
The dry summer tested the work of the last five years. The new main from
Caldmoor to Port Ellery carried 18 per cent more water than in 1989
without a single burst, and the losses from the old town network fell
from 23 to 17 per cent. In her remarks to the annual meeting the Chairman
put the lesson plainly:¶
..LAYOUT003
_We were lucky this year, and we should not count on being lucky again.
The valley needs a second source before the end of the decade, and the
work to find one must begin now._¶
^Mrs Agnès Ferrand, Chairman^¶
..LAYOUT002
*2. Works completed*¶
..LAYOUT004
1.	{it}Relining of the Fenwick trunk main, 2.4 km, finished in June at a
cost of £184,000, which is £9,000 below the estimate.¶
2.	{it}Replacement of 640 lead service pipes in the old town. A further
900 remain; they will be replaced in 1991 and 1992.¶
3.	{it}New telemetry at the six pumping stations, so that levels and
pressures can be read at the office in Port Ellery at any hour.¶
..LAYOUT001
..PAGE
..LAYOUT002
*3. Finance*¶
..LAYOUT001
Income rose by 6 per cent, almost all of it from the higher charges
agreed in 1989. Spending on works was held to the programme, and the
Board ends the year with a surplus of £41,700, which will go towards the
survey for a second source. The figures below are in thousands of pounds.¶
..LAYOUT005
*	Account	1990	1989	Change*¶
	─────────────────────────────────────────────────¶
	Water charges	1,912.4	1,804.1	+6.0¶
	New connections	88.0	97.5	-9.7¶
	Sales to the mills	240.9	251.2	-4.1¶
	Works	1,310.6	1,276.0	+2.7¶
	Wages and offices	889.0	861.3	+3.2¶
	*Surplus*	*41.7*	*15.5*	¶
..LAYOUT001
The engineers from Zürich who inspected the Caldmoor dam in April, Dr Urs
Brändli and his colleagues, found the structure sound. The seepage at the
north abutment, about ½ litre a second at 4 °C, has not changed since 1984,
and they advise no more than a yearly reading.¶
..LAYOUT002
*4. The year ahead*¶
..LAYOUT001
The Board will ask the county for leave to survey the Grisedale valley as
a second source. A public meeting will be held at the Café Rösti hall in
Fenwick in the spring, and the survey itself should take two summers.¶
)",
    {
        {1, "\\0B;/4B;#05;+05;+0A;+0F;", "FJt;LD6;TS12;RP0;"},
        {2, "\\0B;/4B;", "FJf;LD6;TS14;RP0.5;"},
        {3, "\\14;/41;", "FJt;FDt;BL14;TS10;RP0;"},
        {4, "\\0F;/4B;#00;+04;", "FJf;LD6;TS12;RP0.25;"},
        {5, "\\0B;/4B;+02;.28;.32;.3C;", "FJf;LD6;TS10;RP0;"},
    },
};

// A price list: tables on left, centred, right and decimal tab stops (a
// decimal point and a decimal comma), switched in with both keywords, and
// conditions in a hanging list.
const Sample kTables = {
    "tables",
    R"(..LAYOUT006
{fs4 16}*Greystone Paper Mill*{fs4 12}¶
Price List and Delivery Schedule, Spring 1991¶

..LAYOUT001
All prices are for delivery to a railway station in Great Britain and
are subject to the conditions below. Prices for export are quoted on
request in the buyer's currency; the French prices are those agreed with
our agent in Lyon for the season.¶

..LAYOUT002
*	Code	Paper	g/m²	per ream	per 1,000*¶
	FL-80	Fine Laid, cream	80	£6.40	£13.30¶
	FL-100	Fine Laid, cream	100	£7.95	£16.50¶
	LB-90	Ledger Bond	90	£8.20	£17.05¶
	LB-120	Ledger Bond, heavy	120	£10.85	£22.60¶
	AW-70	Azure Wove `new`	70	£5.10	£10.60¶
	DC-150	Drawing Cartridge	150	£14.25	£29.70¶

..TWFMT 003
*	Référence	Papier	la rame	le mille*¶
	FL-80	Vergé fin, crème	61,50 F	127,80 F¶
	LB-90	Bond registre	78,90 F	164,00 F¶
	AW-70	Vélin azuré	49,00 F	101,90 F¶

..LAYOUT001
Orders are sent by rail from Port Ellery on the days shown. Carriage is
free on orders of twenty reams or more.¶

..TWFMT 005
*	Station	Days	Carriage	Dispatch*¶
	Port Ellery	1	free	daily¶
	Carlisle	1	£0.90	Mon Wed Fri¶
	York	2	£1.40	Tue Thu¶
	London (King's Cross)	2	£1.80	Tue Thu¶
	Dover, for Calais	3	£2.60	Wed¶

..LAYOUT004
*Conditions*¶
1.	{it}Prices are per ream of 500 sheets and include wrapping. Cases of
ten reams are not returnable.¶
2.	{it}Orders below five reams carry a handling charge of 10 per cent.¶
3.	{it}Delivery times are for orders confirmed by Wednesday noon; the
times for Dover do not include the crossing.¶
4.	{it}Embossing and printing are quoted separately. A die is charged once
and kept at the mill.¶
..LAYOUT001
Enquiries to Mr T. Greaves, Sales Manager, telephone 0451 72 3390.¶
)",
    {
        {1, "\\0B;/4B;+05;+0A;", "FJt;LD6;TS12;RP0;"},
        {2, "\\0B;/4B;+02;+0A;!28;.33;.3E;", "FJf;LD6;TS10;RP0;"},
        {3, "\\0B;/4B;+02;+0C;,30;,3C;", "LD6;TS10;RP0;"},
        {4, "\\0F;/4B;#00;+04;", "FJf;LD6;TS11;RP0;"},
        {5, "\\0B;/4B;+02;<24;<2C;<36;+3A;", "FJf;FDt;BL12;TS10;RP0.5;"},
        {6, "\\0B;/4B;", "FJf;LD6;TS16;RP0;"},
    },
};

// Pointers, so that the markup and layouts are not copied. A new sample can be reached only once
// its address is added here, and its position sets its place in sample_names(): now letter,
// report, tables.
const Sample* const kSamples[] = {&kLetter, &kReport, &kTables};

} // namespace

// The views point at string literals, so they stay valid after the vector is gone. The samples
// hold vectors, which are filled during static initialisation, so call this from main() onwards
// and not from another file's static initialiser.
std::vector<std::string_view> sample_names() {
    std::vector<std::string_view> names;
    for (const Sample* s : kSamples) names.push_back(s->name);
    return names;
}

// Builds the document afresh on each call and gives the caller its own string. For "letter" that
// is the converted text, the line "..LYT +++LIFETREE", the entries 1, 2 and 3, and the byte 0x1A.
std::string sample_document(std::string_view name) {
    for (const Sample* s : kSamples) {
        if (s->name != name) continue;
        std::string doc = markup_to_body(s->markup);
        // The writer keeps a reference to doc and appends to it at once, so the body must already
        // be in place and nothing is left to flush before doc is returned.
        TwWriter w(doc);
        // Has to stand between the text and the table: this line closes the body, and an entry
        // written before it would be part of the text.
        w.body_end();
        // lineFeed keeps its default, so each entry ends in CR LF, the form that
        // layout_entry_size() counts.
        for (const LayoutDef& d : s->layouts) w.layout_entry(d);
        w.end_of_file();
        return doc;
    }
    // Reached when no name matched, which includes an empty one. The name is copied into a
    // std::string because a string_view cannot be joined to a literal with +.
    throw std::invalid_argument("no sample named \"" + std::string(name) + "\"");
}

} // namespace twgen
