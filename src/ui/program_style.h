#pragma once

// The application's style: the desktop's, less what the fixed-size windows never show.
void installProgramStyle();
