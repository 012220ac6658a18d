#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CookbookMath.h"
#include "EqFit.h"

// The filter list that a room-measurement program exports and a system-wide
// equaliser reads:
//
//   Filter  1: ON  PK       Fc    56.0 Hz  Gain -14.7 dB  Q  2.00
//   Filter: ON PK Fc 100 Hz Gain -3 dB BW Oct 0.33
//   Filter 3: ON LS 12dB Fc 80 Hz Gain 4.0 dB
//   Filter 4: ON HSC Fc 8000 Hz Gain -2 dB Q 0.7
//   Filter 5: ON HP Fc 30 Hz
//   Preamp: -4.5 dB
//
// Lines are read by tokens, whatever their columns: tabs, runs of spaces,
// comma decimals (Fc 20,0 Hz), thousands written with a space, a no-break
// space or a point (Fc 1 276 Hz, Fc 1.276 Hz). Only filter lines ("Filter",
// an optional number, a colon) and one "Preamp:" line are read; every other
// line is passed over. A filter that is OFF is kept (it may hold a band);
// one that is OFF and does not read is passed over, as it changes nothing.

enum class EqWrittenKind { Peak, LowShelf, HighShelf, HighPass, LowPass };

// How the line gives a filter's width.
enum class EqWrittenWidth {
    None,    // shelves: S 0.9; passes: Q 0.7071
    Q,       //
    Octaves, // BW Oct, between the half-gain points
    Slope,   // a shelf's "6dB", "12 dB", "10.8 dB" after its type: S = dB / 12
};

// One filter as the list gives it, unrounded.
struct EqWrittenFilter {
    int Line = 0;      // 1-based
    bool On = true;    // false: OFF
    std::string Type;  // as written: "PK", "LS", "HSC", "HPQ"
    std::string Asked; // the filter as written, tidied: "PK Fc 100 Hz Gain -3.0 dB Q 2.00"
    EqWrittenKind Kind = EqWrittenKind::Peak;
    double Freq = 0; // Hz, as written (a shelf's corner where Corner says so)
    double Gain = 0; // dB
    EqWrittenWidth Width = EqWrittenWidth::None;
    double WidthValue = 0; // Q, octaves or dB per octave
    int WidthDecimals = 0; // decimals the width was written with
    // LS and HS with a slope or Q: Freq is where the shelf's slope begins,
    // and its centre lies further in by 10^(|Gain| / (80 S)).
    bool Corner = false;
    // A list this program wrote names, in a comment above a line that does
    // not read back by itself, the codes the line came from:
    //   # QB760 band 2: PEQ 2165 Hz 5.9 dB bw 1.55, written as PK Fc 2215.55 Hz Gain 5.64 dB Q 0.3265
    // They are kept while the line still reads as the comment quotes it.
    bool HasCodes = false;
    EqBandCodes Codes;
};

struct EqWrittenList {
    std::vector<EqWrittenFilter> Filters; // ON and OFF, in the order of the list
    bool HasPreamp = false;
    double Preamp = 0;      // dB
    std::string PreampText; // as written, with its unit: "-4.5 dB"
    int PreampLine = 0;
};

// The bytes of a list file as UTF-8 text: a UTF-8 byte-order mark goes, UTF-16
// with a byte-order mark is converted. False with `error` for a file that is
// no text (a NUL or another control character; UTF-16 without its mark has
// NULs).
bool DecodeListText(std::string_view bytes, std::string& text, std::string& error);

// Reads the list (bytes as a file holds them); false with `error` naming the
// line ("line 7: ...: <line>") for an ON filter it cannot read or whose type
// it does not know, for a second Preamp, and for bytes that are no text.
bool ParseEqList(std::string_view bytes, EqWrittenList& out, std::string& error);

// The filter as the exporting program computes it: the cookbook shape, its
// centre (a corner moved to the centre) and its width (S 0.9 for a shelf
// given none, Q 0.7071 for a pass).
CookbookFilter CookbookOf(const EqWrittenFilter& f);
