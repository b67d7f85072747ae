#pragma once

#include <QString>

// Shows a file to the user: selected in the file manager when the desktop offers
// org.freedesktop.FileManager1, otherwise its folder opened with the desktop's default handler.
void revealInFolder(const QString& path);
