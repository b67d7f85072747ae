#pragma once

#include <QString>

// Whether this process can show windows, asked before any QGuiApplication exists: Qt aborts the
// process when its platform finds no display, and a plain sentence is kinder. Empty when there is
// a display (or a platform chosen that needs none); otherwise why not, in one line.
QString displayProblem();
