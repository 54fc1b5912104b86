// The program's resource numbers, shared by kovrel.rc and the code that loads them.
#pragma once

#define IDI_KOVREL 1

// The captions' translations (captions_<language>.rc): the string of a caption
// is its table's base plus its place in the table (window/captions.cpp).
#define IDS_MAIN_CAPTIONS 1000
#define IDS_MENU_CAPTIONS 1100
#define IDS_DIALOG_CAPTIONS 1200
