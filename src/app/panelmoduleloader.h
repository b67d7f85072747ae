#pragma once

#include <QString>

class PanelModule;

// Finds and loads the panel's module: beside the binary in a build folder, or in the package's
// library folder relative to it once installed. Loaded once; null, with the reason logged, when
// it cannot be.
PanelModule* loadPanelModule();
