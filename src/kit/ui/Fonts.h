#pragma once

#include <QFont>

class QLabel;

namespace kit {

// Text size. The design gives font sizes and the boxes text sits in as pixels at the base
// resolution; these turn them into fonts and sizes that follow the desktop's font scaling.
//
// Qt resolves a point size against the logical DPI of the device a font is used on
// (QScreen::logicalDotsPerInch: "used to convert font point sizes to pixel sizes"); the desktop's
// font scaling arrives there (Xft.dpi, QT_FONT_DPI, the platform's font DPI) whenever Qt does not
// turn it into the device pixel ratio instead (a rounding policy other than PassThrough, or high-DPI
// scaling switched off). A design pixel is a pixel at the base DPI, 96 (72 on macOS), so a design
// size becomes size * 72 / base points: the very same pixels at the base DPI, more above it. The
// application font's point size is not used: it is the platform's default text, not a scale (the
// design sets every size itself), and differs between desktops at their default scaling.
class Fonts {
public:
    // The desktop's font scaling: the primary screen's logical DPI over the base DPI (1 without a
    // screen).
    static qreal scale();
    // Gives the font the design's pixel size, followed by the desktop's scaling.
    static void setSize(QFont& font, qreal designPixels);
    // A design length that text must fit in (a row's height, a caption's width), grown with the
    // text; at a scale of 1 or below, the design's own value.
    static int scaled(int designPixels);
    // A box around one line of text (a field, a button): the design's box grown by what its line
    // of designLine pixels grows, so the room around the text stays as designed.
    static int grown(int designBox, int designLine);
    // Fits a label's text to its room when the text is larger than the design's: a one-line text
    // wider than the label, or a word-wrapped text with more lines than its height holds, is cut
    // with "…" after what fits and shows whole in its tool tip (at a scale of 1 the text is left as
    // it is). What the owner set last with setText stays the whole text; call after setting the
    // text and after a change of size.
    static void fitText(QLabel* label);
    // Makes the label's font smaller when a word of its text (a one-line label: the whole text) is
    // wider than the label, as a long heading or caption at a large text size; never smaller than
    // the design's size. The font the label had at the first call is where each call starts from;
    // call after setting the text and after a change of size. A text cut by fitText counts whole, so
    // the two can follow each other: first the font, then the cut of what is still too wide.
    static void shrinkToFit(QLabel* label);
};

} // namespace kit
