// resmodule.cpp: a module that carries only resources (the bitmaps GpiLoadBitmap is tested on).
extern "C" __attribute__((visibility("default"))) int PmgpiTestResourceModule() {
    return 1;
}
