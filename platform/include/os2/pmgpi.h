/* pmgpi.h: declarations of libpmgpi. */
#ifndef KYMO_PMGPI_H
#define KYMO_PMGPI_H
#include "os2def.h"
#endif
