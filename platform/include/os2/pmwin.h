/* pmwin.h: declarations of libpmwin. */
#ifndef KYMO_PMWIN_H
#define KYMO_PMWIN_H
#include "os2def.h"
#endif
