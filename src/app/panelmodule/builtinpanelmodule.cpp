/*
 * Creates the linked-in panel module on first call, then reuses it.
 */
#include "panelplugin.h"

PanelModule& builtInPanelModule()
{
    static PanelPlugin module;
    return module;
}
