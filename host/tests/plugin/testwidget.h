// testwidget.h: what the test plug-in HOSTTEST hands the host, for the tests that check that it
// arrives as it was given.
#pragma once

#include <os2.h>

// The settings entry's result (SETTINGS=window: the dialog's command, or the one below).
#define HOSTTEST_SETTINGS_RESULT 7
// The result of the entry's window dialog when it was closed instead of given a command.
#define HOSTTEST_CLOSED_RESULT 3
// The id and style of the box that ONDBLCLK=msgbox shows.
#define HOSTTEST_BOX_ID 1004
#define HOSTTEST_BOX_STYLE (MB_OK | MB_INFORMATION | MB_HELP | MB_MOVEABLE)
