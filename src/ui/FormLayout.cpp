#include "ui/FormLayout.h"

#include <QWidget>

QFont FormFont(const char* family, int pixelHeight, bool bold, QFont::StyleHint hint) {
    QFont font;
    // Where the family is missing, the metric-compatible Liberation face stands in.
    font.setFamilies({QString::fromLatin1(family),
                      QString::fromLatin1(hint == QFont::TypeWriter ? "Liberation Mono" : "Liberation Sans")});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setStyleHint(hint);
    if (hint == QFont::TypeWriter) font.setFixedPitch(true);
    return font;
}

void AlignBottom(QWidget& control) {
    const QWidget& parent = *control.parentWidget();
    const int height = control.height();
    control.setGeometry(0, parent.height() - height, parent.width(), height);
}

void AlignClient(QWidget& control, int topHeight, int bottomHeight) {
    const QWidget& parent = *control.parentWidget();
    control.setGeometry(0, topHeight, parent.width(), parent.height() - topHeight - bottomHeight);
}
