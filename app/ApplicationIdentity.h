#pragma once

// Names the application to the desktop: where its settings and cache live,
// which desktop entry and icon belong to its windows; and gives its texts
// their English singular and plural forms.
void setApplicationIdentity();
