/* os2.h: the Control Program, window and graphics interfaces of the platform layer.
 * The INCL_* switches are accepted for source compatibility; every part is always declared. */
#ifndef KYMO_OS2_H
#define KYMO_OS2_H

#include "os2/bsedos.h"
#include "os2/os2def.h"
#include "os2/pmgpi.h"
#include "os2/pmwin.h"
#include "os2/resources.h"

#endif
