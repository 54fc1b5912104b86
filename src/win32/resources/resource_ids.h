// The program's resource numbers, shared by kovrel.rc and the code that loads them.
#pragma once

#define IDI_KOVREL 1
