// testmod.cpp: the code of the lookup test module; its resources are what the tests read.
extern "C" __attribute__((visibility("default"))) int RcTestModuleVersion() {
    return 1;
}
