/* resources.h: resource types, resource lookup by module and id, and dialog templates. */
#ifndef KYMO_RESOURCES_H
#define KYMO_RESOURCES_H
#include "os2def.h"
#endif
