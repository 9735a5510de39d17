#pragma once

// Whether the texts on screen fit, as the user sees them at any font scaling or pixel ratio.

#include <QStringList>

class QWidget;

// What is wrong with the visible texts under root, one line each (empty: everything fits):
//  - a text that does not follow the desktop's font scaling: its font is not the screen's logical
//    DPI over the base DPI larger than the same font at the base DPI;
//  - a label, button or text field whose text is wider or taller than the room it has, or whose
//    lines are lost to its height; texts the app cuts on purpose pass (a kit::Label at its number
//    of lines, or one without a number in the room its owner gives it, ends in "…"; a name
//    shortened by its owner is already short);
//  - a text that reaches past its parent (children are clipped there), or sibling texts that
//    overlap.
// KESTROVA_EXPECT_TEXT_SCALE and KESTROVA_EXPECT_PIXEL_RATIO, when set, are what the screen must
// have (so a run meant for 1.5 cannot pass at 1).
QStringList textFitProblems(QWidget* root);
