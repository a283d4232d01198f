/*
 * Registers each .ttf file under the :/velnor/fonts resource tree, subdirectories included, with
 * QFontDatabase.
 */
#include "Fonts.h"

#include <QDirIterator>
#include <QFontDatabase>

namespace velnor {

void loadApplicationFonts() {
    // Later calls return at once, so no font is added twice.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    QDirIterator fonts(QStringLiteral(":/velnor/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
}

} // namespace velnor
