#pragma once

// The information screens.
void ShowProgramInfo();    // the menu's operation; returns to the menu
void ShowAbbreviations();  // eight lines in all
void PressEnterPause();
