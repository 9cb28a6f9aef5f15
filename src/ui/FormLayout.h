#pragma once
// What the stored form descriptions need beyond a .ui file: fonts given as pixel
// heights with a fallback style, and controls aligned to an edge of their parent
// that follow it when it is resized. Main thread only.

#include <QFont>

class QWidget;

// family at pixelHeight pixels; when the family is missing, the closest face of
// hint's kind stands in (Liberation Mono for "Courier New", Liberation Sans
// for the sans-serif dialog font).
QFont FormFont(const char* family, int pixelHeight, bool bold, QFont::StyleHint hint);

// Places control along the bottom of its parent at its current height, full width.
void AlignBottom(QWidget& control);
// Gives control all of its parent that the top and bottom controls leave free.
void AlignClient(QWidget& control, int topHeight, int bottomHeight);
