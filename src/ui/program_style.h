#pragma once

// The application's style: the desktop's, less what the fixed-size windows never show.
void installProgramStyle();

// Looks up the icons that the message boxes and the print dialog show, one at a time from the
// event loop, so that the first of them to open does not wait for the icon theme; runs
// `delayMs` after it is called, once the window is up.
void prepareDialogIcons(int delayMs);
