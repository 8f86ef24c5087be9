// modules.h: what libdoscalls knows of a module handle, for the other sources of this library
// (resources are found through it).
#ifndef KYMO_DOSCALLS_MODULES_H
#define KYMO_DOSCALLS_MODULES_H

#include <os2.h>

#include <cstdint>
#include <string>

namespace kymo::doscalls {

struct ModuleView {
    std::string path;   // absolute path of the file
    uintptr_t base = 0; // load bias: file virtual address + base = address in memory
    bool executable = false;
};

// Fills view for hmod (NULLHANDLE: the running executable); false when hmod names no module.
bool QueryModule(HMODULE hmod, ModuleView &view);

} // namespace kymo::doscalls

#endif
