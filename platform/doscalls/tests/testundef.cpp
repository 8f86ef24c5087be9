// testundef.cpp: a module importing a function that nothing defines; loading it must fail.
extern "C" int KymoNoSuchFunctionAnywhere(void);

extern "C" __attribute__((visibility("default"))) int TestUndefCall(void) {
    return KymoNoSuchFunctionAnywhere();
}
