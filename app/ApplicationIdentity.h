#pragma once

// Names the application to the desktop: where its settings and cache live,
// which desktop entry and icon belong to its windows.
void setApplicationIdentity();
