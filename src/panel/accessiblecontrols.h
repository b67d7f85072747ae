#pragma once

// Screen readers are told of the panel's controls as they are drawn. Qt Quick's own accessible
// items say neither that a control is disabled (a dimmed "Check for Updates…" reads as enabled)
// nor keep static texts out of the focus chain (every label says it can take the focus). The
// panel's items are therefore given Qt Quick's own interface with these two states mended.
namespace AccessibleControls {

// Once per process, before the first view is shown; later calls do nothing.
void install();

} // namespace AccessibleControls
